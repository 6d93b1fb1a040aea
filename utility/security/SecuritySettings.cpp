/*
 * Holds the process-wide settings as an immutable snapshot behind an atomic shared pointer.
 * Install swaps in a whole new snapshot, and readers that still hold the old one keep it
 * unchanged.
 */
#include "utility/security/SecuritySettings.h"

#include <atomic>
#include <string>

#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Security {

namespace {
std::atomic<std::shared_ptr<const SecuritySettings>>& slot() {
    static std::atomic<std::shared_ptr<const SecuritySettings>> s{std::make_shared<const SecuritySettings>()};
    return s;
}
}  // namespace

std::shared_ptr<const SecuritySettings> SecuritySettings::Current() {
    return slot().load();
}

void SecuritySettings::Install(SecuritySettings settings) {
    slot().store(std::make_shared<const SecuritySettings>(std::move(settings)));
}

SecuritySettings::Bytes SecuritySettings::Require(std::optional<Bytes> SecuritySettings::*member,
                                                  std::string_view name) {
    const auto current = Current();
    // A reference into the snapshot, which current keeps alive even if Install runs meanwhile; the
    // caller gets a copy.
    const auto& value = (*current).*member;
    if (!value) throw InvalidOperationException("The key setting \"" + std::string(name) + "\" is not set.");
    return *value;
}

}  // namespace RAZoro::Orbit::Tools::Security
