#pragma once
// Texts stored RC2-encrypted (RC2-CBC, PKCS#7, effective key bits 8 × the key's length) as UTF-16LE:
// one text as a whole file, or up to ten short texts in the slots of a 10261-byte container file.
//
// The container, offsets from the start: byte 0 unused (kept); bytes 2k − 1 and 2k, slot k's
// cipher length / 128 and % 128; 1024 bytes of slot k's data from 21 + 1024 (k − 1), its cipher
// text first and the rest kept as it was. A slot holds a text of at most 511 UTF-16 units.
//
// The forms without a key take the process-wide key and IV: the settings "RC2Key" and "RC2IV" (see
// SecuritySettings.h) until SetKey or SetIV replaces them. RC2 is a weak, old cipher and nothing
// authenticates the files; the format stays for the files that exist. Files are replaced in one
// step (a failure keeps the old file); a container is never created: a missing file is
// std::filesystem::filesystem_error (no such file). Not safe against SetKey / SetIV running at the
// same time as an operation of another thread (each operation takes the key once).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace RAZoro::Orbit::Tools::Security {

class RC2Crypt {
public:
    using ByteSpan = std::span<const uint8_t>;
    static constexpr int SlotCount = 10;
    static constexpr std::size_t SlotSize = 1024;
    static constexpr std::size_t HeaderSize = 21;
    static constexpr std::size_t ContainerSize = HeaderSize + SlotCount * SlotSize;  // 10261

    // Slot `dataIndex` (1 to 10) of the container. False, and the file left as it was, for an index
    // outside 1 to 10 or a cipher text longer than 1024 bytes.
    static bool EncryptToFile(const std::string& toEncryptText, const std::string& filePath, int dataIndex);
    // The same with no result (nothing written in the two refused cases).
    static void EncryptToFile(const std::string& toEncryptText, const std::string& filePath, int dataIndex,
                              ByteSpan IV, ByteSpan Key);
    // The text in slot `dataIndex`, "" for an index outside 1 to 10. CryptographicException for a
    // wrong key, damaged cipher text or an empty slot.
    static std::string DecryptFromFile(const std::string& filePath, int dataIndex);
    static std::string DecryptFromFile(const std::string& filePath, int dataIndex, ByteSpan iv, ByteSpan key);

    // Whole-file form: the file holds exactly the cipher text (created when missing).
    static void EncryptToFile(const std::string& toEncryptText, const std::string& filePath);
    static void EncryptToFile(const std::string& toEncryptText, const std::string& filePath, ByteSpan iv,
                              ByteSpan key);
    static std::string DecryptFromFile(const std::string& filePath);
    static std::string DecryptFromFile(const std::string& filePath, ByteSpan iv, ByteSpan key);

    // A text of exactly 16 (SetKey) or 8 (SetIV) ASCII characters becomes the key or IV in use;
    // anything else is ArgumentException (parameter "s") and the key or IV in use stays.
    static void SetKey(const std::string& s);
    static void SetIV(const std::string& s);
    // Back to the settings' values.
    static void ResetKeys();

    // The cipher text of a text under a key and IV.
    static std::vector<uint8_t> EncryptText(const std::string& text, ByteSpan iv, ByteSpan key);
    static std::string DecryptText(ByteSpan cipher, ByteSpan iv, ByteSpan key);
};

}  // namespace RAZoro::Orbit::Tools::Security
