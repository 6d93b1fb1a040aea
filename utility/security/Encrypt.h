#pragma once
// DES and AES over texts, streams and files, Base64 texts, and MD5 / SHA-256 digests in hex or Base64.
//
// These forms stay for the stored data and peers that speak them, and each is weak:
// - single DES (56-bit key) with the key bytes as IV in the text forms, and a fixed IV in the file
//   forms: use AES for anything new;
// - the AES key-string forms derive the key from text (no key stretching; an empty key is 32
//   spaces, a key anyone knows) and use one fixed IV for every message, so equal plain texts give
//   equal cipher texts;
// - ECB mode (selectable) shows repeated blocks;
// - nothing authenticates a cipher text: damage is found only by the padding check, if at all, and
//   AESDecrypt's "" for a failure looks like an empty plain text;
// - MD5 is broken for collision resistance; the salted MD5 forms and the unsalted SHA-256 are not
//   password hashes and must not protect passwords.
// The fixed IVs are the settings "AesIV" and "DesFileIV" (see SecuritySettings.h).
//
// Texts are UTF-8; "characters" of keys are UTF-16 code units. Bytes that are not valid UTF-8 in a
// decrypted text come out as U+FFFD.
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "utility/security/Cipher.h"

namespace RAZoro::Orbit::Tools::Security {

// A configured AES cipher: its own key, IV, mode and padding are used.
struct AesOptions {
    std::vector<uint8_t> Key;
    std::vector<uint8_t> IV;
    CipherMode Mode = CipherMode::CBC;
    PaddingMode Padding = PaddingMode::PKCS7;
};

class Encrypt {
public:
    using ByteSpan = std::span<const uint8_t>;

    // --- DES ---------------------------------------------------------------------------------------
    // Key and IV are the ASCII bytes of the key's first 8 characters; a key shorter than 8
    // characters is ArgumentException "密钥长度无效，密钥必须是8位！". Upper-case hex out.
    static std::string DesEncrypt(const std::string& strText, const std::string& strEncrKey);
    static std::string DesEncrypt(const std::string& strText, ByteSpan desKey, ByteSpan desIV);
    // Hex of either case (an odd last digit is ignored); FormatException for a pair that is not hex,
    // CryptographicException for a wrong key or damaged text.
    static std::string DesDecrypt(const std::string& pToDecrypt, const std::string& sKey);
    static std::string DesDecrypt(const std::string& pToDecrypt, ByteSpan desKey, ByteSpan desIV);

    // File forms: the bytes of `fin` from its position to its end, in pieces of 100 bytes, into the
    // file at `outFilePath`, which is replaced only when the whole transform succeeded. With a key
    // string: the key is the UTF-8 bytes of its first 8 characters (ArgumentOutOfRangeException when
    // shorter; a non-ASCII one is more than 8 bytes, which DES refuses) and the IV the setting
    // "DesFileIV".
    static void DesEncrypt(std::istream& fin, const std::string& outFilePath, const std::string& strEncrKey);
    static void DesEncrypt(std::istream& fin, const std::string& outFilePath, ByteSpan desKey,
                           ByteSpan desIV);
    static void DesDecrypt(std::istream& fin, const std::string& outFilePath, const std::string& sDecrKey);
    static void DesDecrypt(std::istream& fin, const std::string& outFilePath, ByteSpan desKey,
                           ByteSpan desIV);

    // --- AES ---------------------------------------------------------------------------------------
    // Base64 of a fresh random key of `length` bits (128, 192 or 256; CryptographicException else).
    static std::string GenerateAesKey(int length);

    // A key string gives its first 32 characters padded with spaces to 32 (empty: 32 spaces) as
    // UTF-8, so a non-ASCII character among them makes a key of more than 32 bytes, which AES
    // refuses. Key strings and key bytes use the IV setting "AesIV". Base64 out.
    static std::string AESEncrypt(const std::string& encryptString, const std::string& encryptKey,
                                  CipherMode mode = CipherMode::CBC);
    static std::string AESEncrypt(const std::string& encryptString, const AesOptions& options);
    static std::string AESEncrypt(const std::string& encryptString, ByteSpan encryptKey,
                                  CipherMode mode = CipherMode::CBC);
    // The plain text, or "" on any failure of the key, the Base64, the padding.
    static std::string AESDecrypt(const std::string& decryptString, const std::string& decryptKey,
                                  CipherMode mode = CipherMode::CBC);
    static std::string AESDecrypt(const std::string& decryptString, const AesOptions& options);
    static std::string AESDecrypt(const std::string& decryptString, ByteSpan decryptKey,
                                  CipherMode mode = CipherMode::CBC);

    // Cipher streams over `fs` (which must outlive them): closing or destroying one finishes it, the
    // encrypting one writing the last padded block and flushing `fs`.
    static std::unique_ptr<CipherStream> AESEncryptStrream(std::ostream& fs, const std::string& decryptKey,
                                                           CipherMode mode = CipherMode::CBC);
    static std::unique_ptr<CipherStream> AESEncryptStrream(std::ostream& fs, ByteSpan decryptKey,
                                                           CipherMode mode = CipherMode::CBC);
    static std::unique_ptr<CipherStream> AESDecryptStream(std::istream& fs, const std::string& decryptKey,
                                                          CipherMode mode = CipherMode::CBC);
    static std::unique_ptr<CipherStream> AESDecryptStream(std::istream& fs, ByteSpan decryptKey,
                                                          CipherMode mode = CipherMode::CBC);

    // The bytes of `input` from its position to its end, into the file at `outputPath`, replaced only
    // when the transform succeeded (a wrong key keeps the old file).
    static void AESEncryptFile(std::istream& input, const std::string& outputPath, const std::string& key,
                               CipherMode mode = CipherMode::CBC);
    static void AESDecryptFile(std::istream& input, const std::string& outputPath, const std::string& key,
                               CipherMode mode = CipherMode::CBC);

    // --- Base64 and digests ------------------------------------------------------------------------
    static std::string Base64Encrypt(const std::string& str);
    // The decoded text, or `str` unchanged when it is not Base64.
    static std::string Base64Decrypt(const std::string& str);
    // Base64 of the SHA-256 of the text.
    static std::string SHA256(const std::string& str);
    // Upper-case hex of the SHA-256 from the stream's position to its end (left there).
    static std::string SHA256(std::istream& stream);
    // Lower-case hex MD5 forms.
    static std::string MDString(const std::string& message);
    static std::string MDString(const std::string& message, const std::string& salt);
    static std::string MDString2(const std::string& message);
    static std::string MDString2(const std::string& message, const std::string& salt);
    // MD5 three times over raw digests, starting from the ASCII bytes (non-ASCII: '?').
    static std::string MDString3(const std::string& s);
    static std::string MDString3(const std::string& s, const std::string& salt);
    static std::string MDFile(const std::string& fileName);
    // From the stream's position to its end; the stream is then at position 0.
    static std::string MDString(std::istream& stream);
    static std::string GetHexString(ByteSpan bytes);

    // The AES key-string rule (exposed for its tests): the key bytes a key text gives.
    static std::vector<uint8_t> AesKeyBytes(const std::string& key);
};

}  // namespace RAZoro::Orbit::Tools::Security
