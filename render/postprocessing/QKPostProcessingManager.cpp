#include "render/postprocessing/QKPostProcessingManager.h"

namespace QKPostProcessing {

ENGINE_REGISTER_COMPONENT(QKPostProcessingManager);

QKPostProcessingManager::GetFunction QKPostProcessingManager::GetShader =
    [](const std::string&) -> engine::Shader* { return nullptr; };

}  // namespace QKPostProcessing
