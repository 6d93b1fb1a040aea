#include "engine/render/LineRenderer.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(LineRenderer);

}  // namespace engine
