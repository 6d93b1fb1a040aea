#pragma once
// The fixed cipher values that stored files and peers rely on: the RC2 file key and IV, the AES IV of
// the key-string functions and the DES file IV. They are settings, not built into the code: start-up
// installs them from the key settings file, tools read that file, tests set them. A value that is
// needed and not set raises InvalidOperationException naming the setting; the values themselves
// never appear in a message.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace RAZoro::Orbit::Tools::Security {

struct SecuritySettings {
    using Bytes = std::vector<uint8_t>;
    std::optional<Bytes> RC2Key;     // "RC2Key", 16 bytes
    std::optional<Bytes> RC2IV;      // "RC2IV", 8 bytes
    std::optional<Bytes> AesIV;      // "AesIV", 16 bytes
    std::optional<Bytes> DesFileIV;  // "DesFileIV", 8 bytes

    // The settings in use (all unset until installed). Safe from any thread.
    static std::shared_ptr<const SecuritySettings> Current();
    static void Install(SecuritySettings settings);

    // The member of the current settings, or InvalidOperationException naming `name`.
    static Bytes Require(std::optional<Bytes> SecuritySettings::*member, std::string_view name);
};

}  // namespace RAZoro::Orbit::Tools::Security
