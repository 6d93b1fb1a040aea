#pragma once
// The cipher of bundle and script files. Stored form of a plain file of n bytes:
//   n >= 32: AES-256-ECB-PKCS7 of plain bytes 0..30 (32 bytes), then plain bytes 31.., all XOR the mask
//            (n + 1 bytes);
//   1..31:   every byte XOR the mask (n bytes);
//   0:       nothing (the file is left as it is).
// A stored file of 32 bytes or more is always read as the first form. Keys and mask come from the
// key settings (K1 for bundles and the dependency manifest, K2 for scripts).
//
// The form carries no checksum, so deciphering notices little. The head's two AES blocks are
// deciphered each on its own (ECB), and only the padding at the end of the second one (stored
// bytes 16..31) is checked: a wrong key, or damage to those 16 bytes, fails that check but for
// about one time in 256. Damage to stored bytes 0..15 or to the masked body, a file cut short or
// grown, and every file in the short form (where a wrong key goes unseen too) decipher without
// complaint into wrong bytes. Stored files rely on this form, so it stays as it is.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>

#include "client/core/app/KeySettings.h"

namespace ROZazuvi {

class RecyclableMemoryStream;

class EncryptTool {
public:
    static constexpr int BUFFER_SIZE = 1048576;
    static constexpr int HEAD_SIZE = 32;

    // From the current key settings; throw std::runtime_error when none are loaded.
    static KeySettings::Key K1();
    static KeySettings::Key K2();
    static uint8_t XOR();

    // Writes the deciphered file at the stream's position, flushes it and rewinds it to 0. A file
    // that cannot be read throws; a head whose padding does not check out (a wrong key or damage to
    // stored bytes 16..31, see above) throws CryptographicException; the stream is then not
    // rewound. Any other damage is not noticed. Safe on any thread.
    static std::iostream& DecryptToStreamByAES(const std::string& path, std::span<const uint8_t, 32> key,
                                               std::iostream& ms);
    // The same deciphering handed to `sink` in pieces of at most BUFFER_SIZE bytes, in order, so
    // no more than one piece is held at a time. Throws as above; what the sink throws passes on.
    static void DecryptFileByAES(const std::string& path, std::span<const uint8_t, 32> key,
                                 const std::function<void(std::span<const uint8_t>)>& sink);
    // The same deciphering into `ms`, replacing what it held: the file is read straight into one
    // buffer of the stream and deciphered there, so no byte is copied on the way. Rewinds it to 0;
    // throws as DecryptToStreamByAES.
    static void DecryptIntoMemory(const std::string& path, std::span<const uint8_t, 32> key,
                                  RecyclableMemoryStream& ms);
    // Enciphers the file into the stored form, replacing it atomically; an empty file is left alone
    // with the warning "file {0} is empty, need check".
    static void EncryptFileByAES(const std::string& path, std::span<const uint8_t, 32> key);

    // MD5 of the text's UTF-8 bytes as 16 upper-case hexadecimal pairs joined by "-".
    static std::string GetMD5(const std::string& text);
    // The stored name of a script: with hashing (not `create`, and PackageDef::LuaEnc) every folder
    // part becomes the first 8 MD5 bytes in hex and the file part all 16, then ".lcd". With `create`
    // the parts stay as they are and each folder is created.
    static std::string EncryptLuaDir(const std::string& path, bool create);
    // Build side: enciphers every ".lua" file below the folder with K2 and moves it to its stored name.
    static void EncrytLuaFiles(const std::string& folder);
};

}  // namespace ROZazuvi
