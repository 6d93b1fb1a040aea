#pragma once
// Makes the links of a rich-text label clickable: a click opens the link's id as an address outside
// the game. Only absolute http and https addresses with a host are opened; any other id, and a click
// beside every link, is logged as an error.
//
//   labelObject->AddComponent<TMPLink>();   // serves the label on its own object
//
// Main thread only.
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RichTextLabel.h"

namespace ROZazuvi {

class TMPLink : public engine::Behaviour {
public:
    static constexpr const char* kNoLink = "TMPLink Error, linkIndex < 0!";

    // The label it serves; set before it wakes, or taken from its own object then.
    engine::Ref<engine::ui::RichTextLabel> m_TextMeshPro;

    // The engine interface's click: the link under the current pointer position, as seen by the
    // camera that received the press.
    void OnPointerClick(engine::ui::PointerEventData& eventData);

    // An absolute http or https address with a host, and nothing in it that is blank or a control.
    static bool IsOpenableAddress(std::string_view address);

    ENGINE_CLONEABLE(TMPLink)

protected:
    void awake() override;
};

}  // namespace ROZazuvi
