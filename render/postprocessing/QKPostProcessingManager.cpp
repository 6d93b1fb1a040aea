/*
 * Builds the configured effect renderers and hands them to the passes through two static events.
 * At start the first manager claims the shared instance and invokes OverrideRenderers with the new
 * list; its destruction frees the instance and invokes ClearRenders. A pass that subscribes after
 * start gets nothing until UpdateRenderers runs again.
 */
#include "render/postprocessing/QKPostProcessingManager.h"

#include "engine/core/Log.h"
#include "engine/render/Shader.h"
#include "render/postprocessing/VolumeFramework.h"

namespace QKPostProcessing {

ENGINE_REGISTER_COMPONENT(QKPostProcessingManager);

QKPostProcessingManager::GetFunction QKPostProcessingManager::GetShader = [](const std::string& name) {
    return engine::Shader::Find(name);
};

engine::Ref<QKPostProcessingManager> QKPostProcessingManager::_instance;

engine::Event<QKPostProcessingManager::Renderers>& QKPostProcessingManager::OverrideRenderers() {
    static engine::Event<Renderers> e;
    return e;
}

engine::Event<>& QKPostProcessingManager::ClearRenders() {
    static engine::Event<> e;
    return e;
}

void QKPostProcessingManager::start() {
    if (_instance) {
        engine::Debug::LogError("Multiple instances of PostProcessingManager!");
        return;
    }
    _instance = engine::Ref<QKPostProcessingManager>(this);
    UpdateRenderers();
}

void QKPostProcessingManager::UpdateRenderers() {
    if (renderers.empty() || OverrideRenderers().empty()) return;
    std::vector<std::shared_ptr<AbstractVolumeRenderer>> made;
    made.reserve(renderers.size());
    for (const std::string& type : renderers) {
        const RendererRegistry::Factory* factory = RendererRegistry::Find(type);
        if (!factory) {
            engine::Debug::LogError("QKPostProcessingManager: no renderer class named \"" + type + "\"");
            continue;
        }
        made.push_back((*factory)());
    }
    // The span views the local vector, so a subscriber that keeps renderers must copy the shared
    // pointers before returning.
    OverrideRenderers().Invoke(Renderers(made));
}

void QKPostProcessingManager::onDestroy() {
    // A duplicate rejected at start stops here, leaving the first manager's renderers in place.
    if (_instance.get() != this) return;
    _instance = {};
    ClearRenders().Invoke();
}

}  // namespace QKPostProcessing
