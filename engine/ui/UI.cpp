/*
 * Registers the Text, RawImage, Slider and Button widgets as components.
 */
#include "engine/ui/UI.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Text);
ENGINE_REGISTER_COMPONENT(RawImage);
ENGINE_REGISTER_COMPONENT(Slider);
ENGINE_REGISTER_COMPONENT(Button);

}  // namespace engine::ui
