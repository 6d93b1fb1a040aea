/*
 * Turns the JSON key file into an immutable KeySettings object and publishes it process-wide. Load
 * reads the text, Parse checks every member before anything is published, and SetCurrent swaps the
 * shared pointer under a mutex. A failed load therefore leaves the earlier settings in use.
 * Readers take a share through Current, or through Require where missing settings should raise an
 * error.
 */
#include "client/core/app/KeySettings.h"

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "engine/device/Application.h"

namespace ROZazuvi {

namespace {
// Guards gCurrent and, in SetCurrent, the matching install of the security values.
std::mutex gMutex;
std::shared_ptr<const KeySettings> gCurrent;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Negative marks a non-digit, since 0 to 15 are all valid results.
    return -1;
}

template <std::size_t N>
bool parseHex(const nlohmann::json& j, const char* name, std::array<uint8_t, N>& out, std::string& error) {
    if (!j.contains(name) || !j[name].is_string()) {
        error = std::string("member \"") + name + "\" is missing or not a text";
        return false;
    }
    const std::string& text = j[name].get_ref<const std::string&>();
    // Two digits make one byte, so a 32-byte key needs exactly 64 characters; shorter or longer
    // text is refused, not padded or cut.
    if (text.size() != 2 * N) {
        error =
            std::string("member \"") + name + "\" must hold " + std::to_string(2 * N) + " hexadecimal digits";
        return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
        int hi = hexValue(text[2 * i]), lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            error = std::string("member \"") + name + "\" holds a character that is not a hexadecimal digit";
            return false;
        }
        // The first digit is the high half: "a9" gives 10 and 9, so 10 << 4 | 9 = 169.
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

// An optional member of N bytes; absent leaves `out` unset.
template <std::size_t N>
bool parseOptionalHex(const nlohmann::json& j, const char* name, std::optional<std::vector<uint8_t>>& out,
                      std::string& error) {
    // Absence counts as success, but a member that is present and malformed still fails the whole
    // parse.
    if (!j.contains(name)) return true;
    std::array<uint8_t, N> bytes{};
    if (!parseHex(j, name, bytes, error)) return false;
    out = std::vector<uint8_t>(bytes.begin(), bytes.end());
    return true;
}

bool readFile(const std::string& path, std::string& out) {
    // A path that the streaming assets resolve is read only there; a failed read does not fall
    // back to the plain file.
    if (!engine::StreamingAssets::resolve(path).empty()) return engine::StreamingAssets::readAll(path, out);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}
}  // namespace

std::optional<KeySettings> KeySettings::Parse(std::string_view json, const std::string& origin) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's own message quotes the text it read last, which may be key material.
        DIDid::Error("KeySettings: " + origin + " is not valid JSON (at byte " + std::to_string(e.byte) +
                     ")");
        return std::nullopt;
    }
    KeySettings k;
    std::string error;
    std::array<uint8_t, 1> mask{};
    // The chain stops at the first failure, so the error names the first bad member. For a
    // document that is no object, the error stays empty and gets its text below.
    bool ok = j.is_object() && parseHex(j, "K1", k.K1, error) && parseHex(j, "K2", k.K2, error) &&
              parseHex(j, "XOR", mask, error) && parseHex(j, "ScriptPackXOR", k.ScriptPackXOR, error);
    for (const char* text : {"DefaultPassword", "NetKey"}) {
        // Testing ok first keeps an earlier error from being overwritten.
        if (ok &&
            (!j.contains(text) || !j[text].is_string() || j[text].get_ref<const std::string&>().empty())) {
            error = std::string("member \"") + text + "\" is missing or not a text";
            ok = false;
        }
    }
    std::array<uint8_t, 4> delta{};
    ok = ok && parseHex(j, "NetDelta", delta, error);
    ok = ok && parseOptionalHex<16>(j, "RC2Key", k.Security.RC2Key, error) &&
         parseOptionalHex<8>(j, "RC2IV", k.Security.RC2IV, error) &&
         parseOptionalHex<16>(j, "AesIV", k.Security.AesIV, error) &&
         parseOptionalHex<8>(j, "DesFileIV", k.Security.DesFileIV, error);
    if (!ok) {
        if (error.empty()) error = "the document is not a JSON object";
        DIDid::Error("KeySettings: " + origin + ": " + error);
        return std::nullopt;
    }
    k.XOR = mask[0];
    k.DefaultPassword = j["DefaultPassword"].get<std::string>();
    k.NetKey = j["NetKey"].get<std::string>();
    // Joined with the first byte highest, whatever the machine's byte order: "01020304" becomes
    // 0x01020304.
    k.NetDelta = uint32_t(delta[0]) << 24 | uint32_t(delta[1]) << 16 | uint32_t(delta[2]) << 8 | delta[3];
    return k;
}

bool KeySettings::Load(const std::string& path) {
    std::string text;
    if (!readFile(path, text)) {
        DIDid::Error("KeySettings: cannot read " + path);
        return false;
    }
    auto parsed = Parse(text, path);
    if (!parsed) return false;
    SetCurrent(std::make_shared<const KeySettings>(std::move(*parsed)));
    return true;
}

std::string KeySettings::DefaultPath() {
    return Utility::ContentPath() + FileName;
}

bool KeySettings::LoadDefault() {
    return Load(DefaultPath());
}

std::shared_ptr<const KeySettings> KeySettings::Current() {
    // The copy is made under the lock, so a reader's settings stay alive even if another thread
    // replaces them.
    std::lock_guard lock(gMutex);
    return gCurrent;
}

void KeySettings::SetCurrent(std::shared_ptr<const KeySettings> settings) {
    std::lock_guard lock(gMutex);
    // Installed before the pointer changes and under the same lock, so whoever gets the new
    // settings from Current finds their security values in place. Null settings install a
    // default-constructed set.
    RAZoro::Orbit::Tools::Security::SecuritySettings::Install(settings ? settings->Security
                                                                       : RAZoro::Orbit::Tools::Security::SecuritySettings{});
    gCurrent = std::move(settings);
}

std::shared_ptr<const KeySettings> KeySettings::Require() {
    auto current = Current();
    if (!current) throw std::runtime_error("The key settings are not loaded.");
    return current;
}

}  // namespace ROZazuvi
