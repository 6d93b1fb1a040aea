/*
 * Keeps RC2-encrypted texts in files, either one per file or in a numbered slot of a fixed-size
 * container. Writing a slot reads the container, changes the slot's length bytes and data in
 * memory and replaces the file, so the other slots pass through unchanged. The forms without a key
 * fetch the process-wide key and IV from a mutex-guarded store, with the settings as fallback, and
 * go on as the forms that are given them.
 */
#include "utility/security/RC2Crypt.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include "utility/security/Cipher.h"
#include "utility/security/CryptographicException.h"
#include "utility/security/SecuritySettings.h"
#include "utility/strings/Errors.h"
#include "utility/strings/Utf.h"
#include "utility/systems/AtomicFile.h"

namespace RAZoro::Orbit::Tools::Security {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The lock guards both overrides. They are independent: one may be set while the other still comes
// from the settings.
struct Keys {
    std::mutex lock;
    std::optional<Bytes> key;  // set by SetKey; else the setting
    std::optional<Bytes> iv;
};

Keys& keys() {
    static Keys k;
    return k;
}

Bytes currentKey() {
    {
        // The lock covers only the check and the copy, and is released before the settings are
        // asked. The caller works on its own copy, which a later SetKey cannot change.
        std::lock_guard guard(keys().lock);
        if (keys().key) return *keys().key;
    }
    return SecuritySettings::Require(&SecuritySettings::RC2Key, "RC2Key");
}

Bytes currentIv() {
    {
        std::lock_guard guard(keys().lock);
        if (keys().iv) return *keys().iv;
    }
    return SecuritySettings::Require(&SecuritySettings::RC2IV, "RC2IV");
}

Bytes asciiKey(const std::string& s, std::size_t length, const char* what) {
    // The length is counted in UTF-16 units. Once every unit is below 0x80, each is a single UTF-8
    // byte, so the bytes returned number exactly `length`.
    const std::u16string units = Strings::Utf8ToUtf16(s);
    bool ascii = units.size() == length;
    for (char16_t c : units) ascii = ascii && c < 0x80;
    if (!ascii)
        throw ArgumentException(std::string("The ") + what + " must be " + std::to_string(length) +
                                    " ASCII characters; the one in use stays.",
                                "s");
    return Bytes(s.begin(), s.end());
}

bool validSlot(int dataIndex) {
    return dataIndex >= 1 && dataIndex <= RC2Crypt::SlotCount;
}

[[noreturn]] void missing(const std::string& path) {
    throw fs::filesystem_error("Could not find file", path, std::error_code(ENOENT, std::generic_category()));
}

// Up to `limit` bytes of an existing file (zero-filled to `size` when `size` is given).
std::string readExisting(const std::string& path, std::size_t limit) {
    std::error_code ec;
    // With an error code the test answers false instead of throwing, so a missing path and a
    // directory end in the same error.
    if (!fs::is_regular_file(path, ec)) missing(path);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw fs::filesystem_error("Could not open file", path,
                                   std::error_code(EACCES, std::generic_category()));
    std::string data(limit, '\0');
    in.read(data.data(), static_cast<std::streamsize>(limit));
    // Reaching the end early does not set the bad bit, so a short file is no error and gcount
    // gives its real length.
    if (in.bad()) throw std::ios_base::failure("Could not read file " + path);
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

std::string readContainer(const std::string& path) {
    std::string buffer = readExisting(path, RC2Crypt::ContainerSize);
    // A shorter file reads as if filled with zeros, and a slot write then stores it at full size.
    buffer.resize(RC2Crypt::ContainerSize, '\0');
    return buffer;
}

std::size_t slotOffset(int k) {
    // Slots count from 1: slot 1 starts at 21, slot 3 at 21 + 2048 = 2069.
    return RC2Crypt::HeaderSize + RC2Crypt::SlotSize * static_cast<std::size_t>(k - 1);
}

bool writeSlot(const std::string& text, const std::string& path, int k, std::span<const uint8_t> iv,
               std::span<const uint8_t> key) {
    if (!validSlot(k)) return false;
    std::string buffer = readContainer(path);
    const Bytes cipher = RC2Crypt::EncryptText(text, iv, key);
    // 511 units are 1022 bytes, which padding brings to 1024; 512 units are 1024 bytes and pad to
    // 1032, too long.
    if (cipher.size() > RC2Crypt::SlotSize) return false;
    // The length is split in base 128: 200 is stored as 1 and 72, a full 1024 as 8 and 0. Slot 10
    // uses bytes 19 and 20, the last of the header.
    buffer[2 * k - 1] = static_cast<char>(cipher.size() / 128);
    buffer[2 * k] = static_cast<char>(cipher.size() % 128);
    std::copy(cipher.begin(), cipher.end(), buffer.begin() + static_cast<std::ptrdiff_t>(slotOffset(k)));
    Systems::WriteFileAtomically(path, buffer);
    return true;
}

std::string readSlot(const std::string& path, int k, std::span<const uint8_t> iv,
                     std::span<const uint8_t> key) {
    if (!validSlot(k)) return {};
    const std::string buffer = readContainer(path);
    const std::size_t length =
        static_cast<uint8_t>(buffer[2 * k - 1]) * 128u + static_cast<uint8_t>(buffer[2 * k]);
    // A damaged header would reach into the next slot or past the file.
    if (length > RC2Crypt::SlotSize) throw CryptographicException("The slot's length is damaged.");
    const auto* data = reinterpret_cast<const uint8_t*>(buffer.data() + slotOffset(k));
    return RC2Crypt::DecryptText(std::span(data, length), iv, key);
}

}  // namespace

Bytes RC2Crypt::EncryptText(const std::string& text, ByteSpan iv, ByteSpan key) {
    const std::string plain = Strings::EncodeUtf16Bytes(text);
    // CipherTransform takes the key before the IV, the reverse of this class. Both are byte spans,
    // so a swap would still compile.
    const std::string cipher = CipherTransform(Rc2Cipher(), key, iv, true).Run(plain);
    return Bytes(cipher.begin(), cipher.end());
}

std::string RC2Crypt::DecryptText(ByteSpan cipher, ByteSpan iv, ByteSpan key) {
    return Strings::DecodeUtf16Bytes(CipherTransform(Rc2Cipher(), key, iv, false).Run(cipher));
}

bool RC2Crypt::EncryptToFile(const std::string& toEncryptText, const std::string& filePath, int dataIndex) {
    // Tested here as well as in writeSlot, so a bad index returns before the key and IV are asked
    // for.
    if (!validSlot(dataIndex)) return false;
    return writeSlot(toEncryptText, filePath, dataIndex, currentIv(), currentKey());
}

void RC2Crypt::EncryptToFile(const std::string& toEncryptText, const std::string& filePath, int dataIndex,
                             ByteSpan IV, ByteSpan Key) {
    writeSlot(toEncryptText, filePath, dataIndex, IV, Key);
}

std::string RC2Crypt::DecryptFromFile(const std::string& filePath, int dataIndex) {
    if (!validSlot(dataIndex)) return {};
    return readSlot(filePath, dataIndex, currentIv(), currentKey());
}

std::string RC2Crypt::DecryptFromFile(const std::string& filePath, int dataIndex, ByteSpan iv, ByteSpan key) {
    return readSlot(filePath, dataIndex, iv, key);
}

void RC2Crypt::EncryptToFile(const std::string& toEncryptText, const std::string& filePath) {
    EncryptToFile(toEncryptText, filePath, currentIv(), currentKey());
}

void RC2Crypt::EncryptToFile(const std::string& toEncryptText, const std::string& filePath, ByteSpan iv,
                             ByteSpan key) {
    const Bytes cipher = EncryptText(toEncryptText, iv, key);
    Systems::WriteFileAtomically(
        filePath, std::string_view(reinterpret_cast<const char*>(cipher.data()), cipher.size()));
}

std::string RC2Crypt::DecryptFromFile(const std::string& filePath) {
    return DecryptFromFile(filePath, currentIv(), currentKey());
}

std::string RC2Crypt::DecryptFromFile(const std::string& filePath, ByteSpan iv, ByteSpan key) {
    std::error_code ec;
    const auto size = fs::file_size(filePath, ec);
    // Whatever keeps the size from being read is reported as a missing file.
    if (ec) missing(filePath);
    const std::string data = readExisting(filePath, static_cast<std::size_t>(size));
    return DecryptText(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), iv, key);
}

void RC2Crypt::SetKey(const std::string& s) {
    // Built before locking, so a refused text throws with nothing changed.
    Bytes key = asciiKey(s, 16, "key");
    std::lock_guard guard(keys().lock);
    keys().key = std::move(key);
}

void RC2Crypt::SetIV(const std::string& s) {
    Bytes iv = asciiKey(s, 8, "IV");
    std::lock_guard guard(keys().lock);
    keys().iv = std::move(iv);
}

void RC2Crypt::ResetKeys() {
    std::lock_guard guard(keys().lock);
    keys().key.reset();
    keys().iv.reset();
}

}  // namespace RAZoro::Orbit::Tools::Security
