/*
 * Registers AnimationEaseCurves as a component with the engine through its macro.
 */
#include "client/core/AnimationEaseCurves.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(AnimationEaseCurves);

}  // namespace ROZazuvi
