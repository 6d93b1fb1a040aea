/*
 * Opens the web address behind a clicked link in a rich text label. awake finds the label, a click
 * looks up the link under the pointer, and its id goes to the system only if IsOpenableAddress
 * accepts it. A click on no link or a refused id is logged as an error and goes no further.
 */
#include "render/ui/TMPLink.h"

#include <cctype>

#include "client/core/log/DIDid.h"
#include "engine/core/GameObject.h"
#include "engine/device/Application.h"
#include "engine/device/Input.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(TMPLink);

namespace {
// Only s is lowered, so prefix must already be in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
// An id as it may appear in one log line: bounded, controls shown as '?'.
std::string printable(std::string_view id) {
    constexpr std::size_t kShown = 200;
    std::string out(id.substr(0, kShown));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7f) c = '?';
    if (id.size() > kShown) out += "...";
    return out;
}
}  // namespace

void TMPLink::awake() {
    // A label that is already set is kept.
    if (!m_TextMeshPro)
        m_TextMeshPro =
            engine::Ref<engine::ui::RichTextLabel>(gameObject()->GetComponent<engine::ui::RichTextLabel>());
}

bool TMPLink::IsOpenableAddress(std::string_view address) {
    // The unsigned cast lets bytes from 0x80 up pass; as signed chars they would be negative and
    // count as controls.
    for (const char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    std::string_view rest;
    if (startsWithNoCase(address, "http://"))
        rest = address.substr(7);
    else if (startsWithNoCase(address, "https://"))
        rest = address.substr(8);
    else
        return false;
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // User information ends at the last '@': "user@host:80" becomes "host:80", and the port is cut
    // off below to leave "host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view host;
    // A bracketed host may itself contain colons: "[a:b]:80" gives "a:b", where cutting at the
    // first colon would leave "[a".
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    // An authority such as ":80" or "user@" has no host and is refused.
    return !host.empty();
}

void TMPLink::OnPointerClick(engine::ui::PointerEventData& eventData) {
    const engine::ui::RichTextLabel* label = m_TextMeshPro.get();
    const engine::Vector3 pointer = engine::Input::mousePosition();
    const int index = engine::ui::RichTextUtilities::FindIntersectingLink(label, {pointer.x, pointer.y},
                                                                          eventData.pressEventCamera.get());
    // Checked before the cast below, which would turn a negative index into a huge one.
    if (index < 0) {
        DIDid::Error(kNoLink);
        return;
    }
    const std::string id = label->linkInfo()[static_cast<std::size_t>(index)].GetLinkID();
    // Link ids come from interface assets and scripts: only web addresses leave the game.
    if (!IsOpenableAddress(id)) {
        DIDid::Error("TMPLink refused to open \"" + printable(id) +
                     "\": not an http or https address with a host");
        return;
    }
    engine::Application::OpenURL(id);
}

}  // namespace ROZazuvi
