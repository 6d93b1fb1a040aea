#include "engine/render/Camera.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Camera);

}  // namespace engine
