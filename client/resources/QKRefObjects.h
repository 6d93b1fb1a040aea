#pragma once
// A named list of scene objects set up with the scene, for scripts to reach them by index.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace ROZazuvi {

class QKRefObjects : public engine::Component {
public:
    std::string Name;
    std::vector<engine::Ref<engine::GameObject>> Objects;

    ENGINE_CLONEABLE(QKRefObjects)
};

// In the header, so every program that uses the type can also find it by name.
ENGINE_REGISTER_COMPONENT(QKRefObjects);

}  // namespace ROZazuvi
