#pragma once
// The scene-wide post-processing manager. The scene's "Global Volume" object carries it disabled;
// the resource layer points GetShader at its shader lookup once the shader bundle is loaded and
// then enables the component, so that the effect renderers find their shaders by name.
//
//   QKPostProcessingManager::GetShader = [](const std::string& name) { return findShader(name); };
//   volume->GetComponent<QKPostProcessingManager>()->setEnabled(true);
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"

namespace engine {
class Shader;
}

namespace QKPostProcessing {

class QKPostProcessingManager : public engine::Behaviour {
public:
    // Shader by name; null when there is none.
    using GetFunction = std::function<engine::Shader*(const std::string& name)>;
    // Finds nothing until the resource layer installs its lookup.
    static GetFunction GetShader;

    ENGINE_CLONEABLE(QKPostProcessingManager)
};

}  // namespace QKPostProcessing
