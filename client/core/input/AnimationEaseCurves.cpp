/*
 * Registers the curve component with the engine; its class is header-only.
 */
#include "client/core/input/AnimationEaseCurves.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(AnimationEaseCurves);

}  // namespace ROZazuvi
