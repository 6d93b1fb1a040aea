#pragma once
// The scene-wide post-processing manager. The scene's "Global Volume" object carries it disabled;
// the resource layer points GetShader at its shader lookup once the shader bundle is loaded and
// then enables the component, so that the effect renderers find their shaders by name.
//
//   QKPostProcessingManager::GetShader = [](const std::string& name) { return findShader(name); };
//   volume->GetComponent<QKPostProcessingManager>()->setEnabled(true);
//
// At start the manager makes one renderer of each class its `renderers` list names (by type name,
// in drawing order) and hands them to every subscribed pass. Only the first manager takes charge.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace engine {
class Shader;
}

namespace QKPostProcessing {

class AbstractVolumeRenderer;

class QKPostProcessingManager : public engine::Behaviour {
public:
    // Shader by name; null when there is none.
    using GetFunction = std::function<engine::Shader*(const std::string& name)>;
    // The engine's shader lookup until the resource layer installs its own.
    static GetFunction GetShader;

    // Renderer class type names, in drawing order.
    std::vector<std::string> renderers;

    static QKPostProcessingManager* Instance() { return _instance.get(); }
    void UpdateRenderers();

    // Passes subscribe to these.
    using Renderers = std::span<const std::shared_ptr<AbstractVolumeRenderer>>;
    static engine::Event<Renderers>& OverrideRenderers();
    static engine::Event<>& ClearRenders();

    ENGINE_CLONEABLE(QKPostProcessingManager)

protected:
    void start() override;
    void onDestroy() override;

private:
    static engine::Ref<QKPostProcessingManager> _instance;
};

}  // namespace QKPostProcessing
