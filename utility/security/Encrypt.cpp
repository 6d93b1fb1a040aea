/*
 * Encrypts, decrypts and digests texts and streams by turning keys and texts into bytes, running
 * them through a cipher transform or hash object, and encoding the result as hex, Base64 or UTF-8.
 * The key-string forms first derive key bytes and then call the byte forms or the shared helpers.
 * Stream-to-file work goes through transformToFile and stream digests through digestStream. The
 * class keeps no state between calls; the fixed IVs are read from the settings when a call needs
 * them.
 */
#include "utility/security/Encrypt.h"

#include <openssl/rand.h>

#include <fstream>

#include "utility/security/Base64.h"
#include "utility/security/CryptographicException.h"
#include "utility/security/Digests.h"
#include "utility/security/SecuritySettings.h"
#include "utility/strings/Errors.h"
#include "utility/strings/Utf.h"
#include "utility/systems/AtomicFile.h"

namespace RAZoro::Orbit::Tools::Security {

namespace {

using Bytes = std::vector<uint8_t>;
using Strings::Utf16ToUtf8;
using Strings::Utf8ToUtf16;

// Not a multiple of the 8-byte DES block (100 = 12 * 8 + 4), so the transform has to carry a
// partial block from one piece to the next.
constexpr std::size_t kDesPiece = 100;
// Output is gathered up to this size before a write; with 100-byte pieces that is one write for
// roughly 2,600 reads.
constexpr std::size_t kFlushAt = 256 * 1024;
constexpr std::size_t kDigestBuffer = 1 << 20;

// A view, not a copy: it is valid only while the text behind it lives. A temporary passed here
// lasts to the end of the full expression.
std::span<const uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}
Bytes toBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// Bytes as UTF-8 text, malformed sequences as U+FFFD.
std::string decodeUtf8(std::string_view bytes) {
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
}

std::string hex(std::span<const uint8_t> bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string parseHex(const std::string& text) {
    // The halved size drops an odd last digit: "4A5" gives the single byte 4A.
    std::string out(text.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexValue(text[2 * i]), lo = hexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) throw FormatException("Could not find any recognizable digits.");
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// The first `count` UTF-16 units of `text` as UTF-8; ArgumentOutOfRangeException when shorter.
std::string firstUnits(const std::string& text, std::size_t count, const char* param) {
    const std::u16string units = Utf8ToUtf16(text);
    if (units.size() < count)
        throw ArgumentOutOfRangeException(param, {},
                                          "Index and length must refer to a location within the string.");
    return Utf16ToUtf8(std::u16string_view(units).substr(0, count));
}

// Tests the length before firstUnits does, so a short key fails with this message and not with an
// out-of-range error. Characters after the eighth have no effect: "password1" and "password" give
// the same key.
Bytes desStringKey(const std::string& key) {
    if (Utf8ToUtf16(key).size() < 8) throw ArgumentException("密钥长度无效，密钥必须是8位！");
    return toBytes(Strings::EncodeAscii(firstUnits(key, 8, "strEncrKey")));
}

// Takes UTF-8 bytes where desStringKey takes ASCII ones, so the two agree only for ASCII keys:
// "passwörd" is 9 bytes here.
Bytes desFileKey(const std::string& key) {
    return toBytes(firstUnits(key, 8, "strEncrKey"));
}

Bytes aesIv() {
    return SecuritySettings::Require(&SecuritySettings::AesIV, "AesIV");
}
Bytes desFileIv() {
    return SecuritySettings::Require(&SecuritySettings::DesFileIV, "DesFileIV");
}

// ECB takes no IV, so it needs no setting.
Bytes ivFor(CipherMode mode) {
    return mode == CipherMode::ECB ? Bytes{} : aesIv();
}

// The cipher is chosen by the key's byte count, so a 32-byte key means AES-256. The result is on
// the heap because a CipherStream may take it over.
std::unique_ptr<CipherTransform> aes(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                     CipherMode mode, bool encrypt,
                                     PaddingMode padding = PaddingMode::PKCS7) {
    return std::make_unique<CipherTransform>(AesCipher(key.size(), mode), key, iv, encrypt, padding);
}

std::string desRun(const std::string& data, std::span<const uint8_t> key, std::span<const uint8_t> iv,
                   bool encrypt) {
    return CipherTransform(DesCipher(CipherMode::CBC), key, iv, encrypt).Run(data);
}

// Streams `in` from its position to its end through `transform` into the file at `path`, read in
// pieces of `piece` bytes; the file is replaced only once everything succeeded.
void transformToFile(std::istream& in, const std::string& path, CipherTransform& transform,
                     std::size_t piece) {
    Systems::AtomicFileWriter writer(path);
    std::string buffer(piece, '\0');
    std::string out;
    // Before an update `out` holds less than kFlushAt, so room for one more piece and a little
    // block overhead lets the buffer be reused without growing.
    out.reserve(kFlushAt + piece + 32);
    for (;;) {
        in.read(buffer.data(), static_cast<std::streamsize>(piece));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0) transform.Update(bytesOf(std::string_view(buffer).substr(0, got)), out);
        if (out.size() >= kFlushAt) {
            writer.Write(out);
            out.clear();
        }
        // A short read marks the end. An input of exactly 200 bytes in pieces of 100 takes three
        // reads: 100, 100 and 0, the last skipping the update.
        if (got < piece) break;
    }
    // The short last read sets failbit even on success, so only badbit tells a real read error.
    // The test must come before Commit, or a partly read input would replace the target file.
    if (in.bad()) throw std::ios_base::failure("Could not read the input stream.");
    // Writes the last padded block when encrypting and checks the padding when decrypting; an
    // exception here leaves Commit unreached.
    transform.Final(out);
    writer.Write(out);
    writer.Commit();
}

void desFile(std::istream& fin, const std::string& path, std::span<const uint8_t> key,
             std::span<const uint8_t> iv, bool encrypt) {
    // Set up before transformToFile creates the writer, so a failure here comes before the output
    // file is involved.
    CipherTransform transform(DesCipher(CipherMode::CBC), key, iv, encrypt);
    transformToFile(fin, path, transform, kDesPiece);
}

// The bounds are part of the key rule, so moving them would change the keys of stored data. U+3042
// is inside the first range, while U+4E2D lies just past its end and does not count.
bool inKeyCutRanges(char16_t c) {
    return (c >= 0x0800 && c <= 0x4E00) || (c >= 0xAC00 && c <= 0xD7A3);
}

// The cut of the AES key rule: the first `length` characters when the text holds a character of the
// wide ranges, else the first `length` bytes of its UTF-8 form (one more when the last one starts a
// two-byte pair), decoded back.
std::u16string GetSubString(const std::string& source, std::size_t length, const std::u16string& tail) {
    const std::u16string units = Utf8ToUtf16(source);
    if (units.empty()) return {};
    bool wide = false;
    for (char16_t c : units) wide = wide || inKeyCutRanges(c);
    // Here `length` counts UTF-16 units; in the branches below it counts UTF-8 bytes.
    if (wide) return (units.size() <= length ? units : units.substr(0, length)) + tail;
    if (source.size() <= length) return units;
    std::size_t take = length;
    if (static_cast<uint8_t>(source[length - 1]) >= 0x80) {
        // Position of the last byte within its run of high bytes, counted in pairs from the run's start.
        std::size_t runStart = length - 1;
        while (runStart > 0 && static_cast<uint8_t>(source[runStart - 1]) >= 0x80) --runStart;
        // An even distance from the run's start means the cut fell on the first byte of a pair.
        // With length 32, 31 ASCII letters and then "é" (C3 A9) put C3 at index 31: distance 0, so
        // 33 bytes are taken and the letter stays whole. With 30 letters A9 is at index 31,
        // distance 1, and 32 bytes suffice.
        if ((length - 1 - runStart) % 2 == 0) ++take;
    }
    return Utf8ToUtf16(std::string_view(source).substr(0, take)) + tail;
}

}  // namespace

// --- DES -------------------------------------------------------------------------------------------------

std::string Encrypt::DesEncrypt(const std::string& strText, const std::string& strEncrKey) {
    const Bytes key = desStringKey(strEncrKey);
    return DesEncrypt(strText, key, key);
}

std::string Encrypt::DesEncrypt(const std::string& strText, ByteSpan desKey, ByteSpan desIV) {
    return hex(bytesOf(desRun(strText, desKey, desIV, true)), true);
}

std::string Encrypt::DesDecrypt(const std::string& pToDecrypt, const std::string& sKey) {
    const Bytes key = desStringKey(sKey);
    return DesDecrypt(pToDecrypt, key, key);
}

std::string Encrypt::DesDecrypt(const std::string& pToDecrypt, ByteSpan desKey, ByteSpan desIV) {
    // The hex is parsed before the cipher runs, so a bad digit is reported as FormatException
    // whatever the key.
    return decodeUtf8(desRun(parseHex(pToDecrypt), desKey, desIV, false));
}

void Encrypt::DesEncrypt(std::istream& fin, const std::string& outFilePath, const std::string& strEncrKey) {
    desFile(fin, outFilePath, desFileKey(strEncrKey), desFileIv(), true);
}

void Encrypt::DesEncrypt(std::istream& fin, const std::string& outFilePath, ByteSpan desKey, ByteSpan desIV) {
    desFile(fin, outFilePath, desKey, desIV, true);
}

void Encrypt::DesDecrypt(std::istream& fin, const std::string& outFilePath, const std::string& sDecrKey) {
    desFile(fin, outFilePath, desFileKey(sDecrKey), desFileIv(), false);
}

void Encrypt::DesDecrypt(std::istream& fin, const std::string& outFilePath, ByteSpan desKey, ByteSpan desIV) {
    desFile(fin, outFilePath, desKey, desIV, false);
}

// --- AES -------------------------------------------------------------------------------------------------

std::vector<uint8_t> Encrypt::AesKeyBytes(const std::string& key) {
    // The cut and the padding count differently: twenty "é" are 40 bytes, cut to 32 bytes or 16
    // characters, then padded with 16 spaces to 32 characters, which makes 48 bytes of UTF-8. Any
    // change to this rule makes existing cipher texts unreadable.
    std::u16string cut = GetSubString(key, 32, u"");
    if (cut.size() < 32) cut.append(32 - cut.size(), u' ');
    return toBytes(Utf16ToUtf8(std::u16string_view(cut).substr(0, 32)));
}

std::string Encrypt::GenerateAesKey(int length) {
    if (length != 128 && length != 192 && length != 256)
        throw CryptographicException("Specified key is not a valid size for this algorithm.");
    Bytes key(static_cast<std::size_t>(length / 8));
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) OpenSsl::Fail("No random bytes");
    // 256 bits are 32 bytes, or 44 Base64 characters. Decode the text before using it with the
    // key-byte forms; a key-string form would take its first 32 characters as they stand.
    return Base64::Encode(key);
}

std::string Encrypt::AESEncrypt(const std::string& encryptString, const std::string& encryptKey,
                                CipherMode mode) {
    return AESEncrypt(encryptString, AesKeyBytes(encryptKey), mode);
}

// Uses the IV from the options, so this form does not depend on the "AesIV" setting.
std::string Encrypt::AESEncrypt(const std::string& encryptString, const AesOptions& options) {
    return Base64::Encode(
        aes(options.Key, options.IV, options.Mode, true, options.Padding)->Run(encryptString));
}

std::string Encrypt::AESEncrypt(const std::string& encryptString, ByteSpan encryptKey, CipherMode mode) {
    return Base64::Encode(aes(encryptKey, ivFor(mode), mode, true)->Run(encryptString));
}

namespace {
// Runs a decryption and turns its exceptions into an empty text. The InvalidOperationException
// handler must stay first, since the general one would otherwise swallow it.
template <class Fn>
std::string orEmpty(Fn&& fn) {
    try {
        return fn();
    } catch (const InvalidOperationException&) {
        throw;  // an unset setting is a deployment fault, not a bad cipher text
    } catch (const std::exception&) {
        return {};
    }
}
}  // namespace

std::string Encrypt::AESDecrypt(const std::string& decryptString, const std::string& decryptKey,
                                CipherMode mode) {
    // The inner call already maps its own failures to an empty text; this outer wrap covers
    // deriving the key, which happens before it.
    return orEmpty([&] { return AESDecrypt(decryptString, AesKeyBytes(decryptKey), mode); });
}

std::string Encrypt::AESDecrypt(const std::string& decryptString, const AesOptions& options) {
    return orEmpty([&] {
        const auto data = Base64::Decode(decryptString);
        // Bad Base64 is reported by an empty result and not by an exception, so orEmpty would not
        // see it.
        if (!data) return std::string();
        return decodeUtf8(aes(options.Key, options.IV, options.Mode, false, options.Padding)->Run(*data));
    });
}

std::string Encrypt::AESDecrypt(const std::string& decryptString, ByteSpan decryptKey, CipherMode mode) {
    return orEmpty([&] {
        const auto data = Base64::Decode(decryptString);
        if (!data) return std::string();
        // In modes other than ECB ivFor reads the setting, and an unset one passes through orEmpty
        // to the caller.
        return decodeUtf8(aes(decryptKey, ivFor(mode), mode, false)->Run(*data));
    });
}

// Despite its name, `decryptKey` is the key that encrypts here; the `true` passed to aes sets the
// direction.
std::unique_ptr<CipherStream> Encrypt::AESEncryptStrream(std::ostream& fs, const std::string& decryptKey,
                                                         CipherMode mode) {
    return AESEncryptStrream(fs, AesKeyBytes(decryptKey), mode);
}

std::unique_ptr<CipherStream> Encrypt::AESEncryptStrream(std::ostream& fs, ByteSpan decryptKey,
                                                         CipherMode mode) {
    return std::make_unique<CipherStream>(aes(decryptKey, ivFor(mode), mode, true), fs);
}

std::unique_ptr<CipherStream> Encrypt::AESDecryptStream(std::istream& fs, const std::string& decryptKey,
                                                        CipherMode mode) {
    return AESDecryptStream(fs, AesKeyBytes(decryptKey), mode);
}

std::unique_ptr<CipherStream> Encrypt::AESDecryptStream(std::istream& fs, ByteSpan decryptKey,
                                                        CipherMode mode) {
    return std::make_unique<CipherStream>(aes(decryptKey, ivFor(mode), mode, false), fs);
}

void Encrypt::AESEncryptFile(std::istream& input, const std::string& outputPath, const std::string& key,
                             CipherMode mode) {
    // The key has a name of its own so that its bytes outlive the whole transform. Pieces of 1 MiB
    // exceed kFlushAt, so each full piece is written as soon as it is transformed.
    const Bytes k = AesKeyBytes(key);
    transformToFile(input, outputPath, *aes(k, ivFor(mode), mode, true), 1 << 20);
}

void Encrypt::AESDecryptFile(std::istream& input, const std::string& outputPath, const std::string& key,
                             CipherMode mode) {
    const Bytes k = AesKeyBytes(key);
    transformToFile(input, outputPath, *aes(k, ivFor(mode), mode, false), 1 << 20);
}

// --- Base64 and digests ----------------------------------------------------------------------------------

std::string Encrypt::Base64Encrypt(const std::string& str) {
    return Base64::Encode(str);
}

std::string Encrypt::Base64Decrypt(const std::string& str) {
    const auto bytes = Base64::Decode(str);
    // A plain text that happens to be valid Base64 is decoded too: "abcd" becomes the bytes 69 B7
    // 1D, and B7, not valid UTF-8, comes out as U+FFFD.
    return bytes ? decodeUtf8(*bytes) : str;
}

std::string Encrypt::SHA256(const std::string& str) {
    // Base64 gives 44 characters here, while the stream overload gives 64 hex digits, so their
    // results cannot be compared as strings.
    return Base64::Encode(Sha256::Compute(bytesOf(str)));
}

namespace {
// Feeds the stream to the hash piece by piece, so memory use does not grow with its length. The
// hash must be freshly started, as anything fed earlier would count.
Bytes digestStream(EvpHashAlgorithm& hash, std::istream& stream) {
    std::string buffer(kDigestBuffer, '\0');
    for (;;) {
        stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<int64_t>(stream.gcount());
        // Only the first `got` bytes are hashed; the rest of the buffer still holds the previous
        // piece. A read of 0 bytes adds nothing.
        hash.HashCore(bytesOf(buffer), 0, got);
        if (got < static_cast<int64_t>(buffer.size())) break;
    }
    // Checked before HashFinal, so a read error never yields the digest of a partial stream.
    if (stream.bad()) throw std::ios_base::failure("Could not read the stream.");
    return hash.HashFinal();
}
}  // namespace

// The final short read leaves eofbit and failbit set; a caller must clear them before using the
// stream again.
std::string Encrypt::SHA256(std::istream& stream) {
    Sha256 hash;
    return hex(digestStream(hash, stream), true);
}

std::string Encrypt::MDString(const std::string& message) {
    return GetHexString(Md5::Compute(bytesOf(message)));
}

std::string Encrypt::MDString(const std::string& message, const std::string& salt) {
    return MDString(message + salt);
}

std::string Encrypt::MDString2(const std::string& message) {
    // The second round hashes the 32 lower-case hex characters, not the 16 raw bytes, so the
    // letter case of GetHexString is part of the result.
    return MDString(MDString(message));
}

std::string Encrypt::MDString2(const std::string& message, const std::string& salt) {
    // The salt goes in at both rounds, so this differs from MDString2(message + salt), which adds
    // it only in the first.
    return MDString(MDString(message + salt) + salt);
}

std::string Encrypt::MDString3(const std::string& s) {
    Bytes d = Md5::Compute(bytesOf(Strings::EncodeAscii(s)));
    d = Md5::Compute(d);
    return GetHexString(Md5::Compute(d));
}

// The salt enters once, before the first of the three rounds.
std::string Encrypt::MDString3(const std::string& s, const std::string& salt) {
    return MDString3(s + salt);
}

std::string Encrypt::MDFile(const std::string& fileName) {
    // Binary mode keeps line endings untranslated on Windows, where text mode would change the
    // digest.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::ios_base::failure("Could not open file " + fileName);
    Md5 hash;
    return GetHexString(digestStream(hash, in));
}

std::string Encrypt::MDString(std::istream& stream) {
    Md5 hash;
    const std::string out = GetHexString(digestStream(hash, stream));
    // Reading to the end set failbit, and seekg does nothing while it is set, so clear has to come
    // first. The rewind goes to the beginning, even when the digest started further on, and is
    // skipped if digestStream throws.
    stream.clear();
    stream.seekg(0);
    return out;
}

std::string Encrypt::GetHexString(ByteSpan bytes) {
    return hex(bytes, false);
}

}  // namespace RAZoro::Orbit::Tools::Security
