/*
 * Registers QKRefObjects with the engine's component registry under its name.
 */
#include "client/resources/QKRefObjects.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(QKRefObjects);

}  // namespace ROZazuvi
