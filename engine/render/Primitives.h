#pragma once
// Built-in shapes as scene objects: a mesh by name, its renderer and a collider that fits it.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

enum class PrimitiveType { Quad = 0, Cube = 1 };

class MeshFilter : public Component {
public:
    std::string mesh;
    // Geometry of its own; when null the built-in mesh named `mesh` is drawn.
    std::shared_ptr<Mesh> sharedMesh;
    ENGINE_CLONEABLE(MeshFilter)
};

class Collider : public Component {
public:
    bool enabled = true;
};

class MeshCollider : public Collider {
public:
    ENGINE_CLONEABLE(MeshCollider)
};

class BoxCollider : public Collider {
public:
    ENGINE_CLONEABLE(BoxCollider)
};

// An object named after the shape ("Quad": one unit square facing -z) at the active scene's root,
// with a MeshFilter, a MeshRenderer and a collider (MeshCollider for the quad, BoxCollider for the
// cube).
GameObject* CreatePrimitive(PrimitiveType type);

}  // namespace engine
