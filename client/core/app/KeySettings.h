#pragma once
// The keys of the file cipher: the asset key K1, the script key K2, the mask byte, the default
// password of the AES helper and the scramble key of the script pack; and the body cipher of the game
// connection: its key text and round constant, shared with the game server. They come from one JSON file that
// travels with the packed files
// ("keysettings.json" at the root of the content) and that the packing tools read too. Key values are
// never written to a log.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "utility/security/SecuritySettings.h"

namespace ROZazuvi {

class KeySettings {
public:
    static constexpr const char* FileName = "keysettings.json";
    using Key = std::array<uint8_t, 32>;

    Key K1{};
    Key K2{};
    uint8_t XOR = 0;
    std::string DefaultPassword;
    std::array<uint8_t, 5> ScriptPackXOR{};
    std::string NetKey;
    uint32_t NetDelta = 0;
    // Optional: the fixed values of the utility's stored-file ciphers, installed into
    // SecuritySettings whenever these settings become current.
    RAZoro::Orbit::Tools::Security::SecuritySettings Security;

    // {"K1": 64 hex digits, "K2": 64 hex digits, "XOR": 2 hex digits, "DefaultPassword": text,
    //  "ScriptPackXOR": 10 hex digits, "NetKey": text, "NetDelta": 8 hex digits (the number as written),
    //  and optionally "RC2Key": 32, "RC2IV": 16, "AesIV": 32, "DesFileIV": 16 hex digits};
    // nullopt, logged with `origin` and without any key text, when a member is missing or malformed.
    static std::optional<KeySettings> Parse(std::string_view json, const std::string& origin);
    // Reads `path` (a packed-file path through the streaming-assets reader, else a plain file) and
    // makes it the current settings; false, logged, when it cannot be read or parsed.
    static bool Load(const std::string& path);
    // Load of FileName under the application's content path: what start-up calls.
    static bool LoadDefault();
    static std::string DefaultPath();

    // The settings in use; null until one was loaded. Safe from any thread.
    static std::shared_ptr<const KeySettings> Current();
    static void SetCurrent(std::shared_ptr<const KeySettings> settings);
    // Current(), or a std::runtime_error when none is loaded.
    static std::shared_ptr<const KeySettings> Require();
};

}  // namespace ROZazuvi
