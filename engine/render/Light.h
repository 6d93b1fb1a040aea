#pragma once
// A light of the scene. It shines along its object's local +z axis; a directional light lights the
// whole scene from that direction, the others reach `range` world units. The renderer draws no
// lighting of its own: effects that need the light read it (the volumetric light reads the main
// directional one).
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };

class Light : public Behaviour {
public:
    Light() = default;
    Light(const Light&) = default;
    ENGINE_CLONEABLE(Light)

    LightType type = LightType::Directional;
    // World units; for a directional light only what effects make of it.
    float range = 10.0f;
    // The layers the light lights, one bit a layer (all by default).
    int cullingMask = -1;
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;

    // The world direction the light shines along (unit length).
    Vector3 forward() const;
};

}  // namespace engine
