#pragma once
// Block ciphers on OpenSSL EVP: a one-direction transform that appends its output to a buffer, and a
// cipher stream that runs one over another stream, in write direction (bytes written to it go out
// transformed) or read direction (bytes read from it come in transformed).
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "utility/security/OpenSsl.h"

namespace RAZoro::Orbit::Tools::Security {

// The block-cipher modes and paddings of the ciphers' settings, with the values stored settings use.
enum class CipherMode { CBC = 1, ECB = 2, OFB = 3, CFB = 4, CTS = 5 };
enum class PaddingMode { None = 1, PKCS7 = 2, Zeros = 3, ANSIX923 = 4, ISO10126 = 5 };

// A fetched cipher; a variable-length key is set before the key itself, and RC2's effective key
// bits are 8 × the key's length.
struct CipherSpec {
    OpenSsl::CipherPtr cipher;
    bool variableKey = false;
    bool rc2 = false;
};

// AES of the key's size (16, 24 or 32 bytes) in `mode`: CBC, ECB, CFB (128-bit feedback) or OFB;
// CTS is NotSupportedException, a refused key size CryptographicException.
CipherSpec AesCipher(std::size_t keyBytes, CipherMode mode);
// Single DES (CBC or ECB), from the legacy provider.
CipherSpec DesCipher(CipherMode mode);
// RC2 in CBC mode with a key of any length, from the legacy provider.
CipherSpec Rc2Cipher();

class CipherTransform {
public:
    // CryptographicException for a key or IV of the wrong length; NotSupportedException for a padding
    // other than None and PKCS7.
    CipherTransform(const CipherSpec& suite, std::span<const uint8_t> key, std::span<const uint8_t> iv,
                    bool encrypt, PaddingMode padding = PaddingMode::PKCS7);

    // Appends the transformed bytes of `in` to `out`.
    void Update(std::span<const uint8_t> in, std::string& out);
    // Appends the last block; CryptographicException when decrypting text whose padding is wrong
    // (a wrong key, damaged or empty cipher text). The transform is finished afterwards.
    void Final(std::string& out);

    // Update and Final over all of `in`.
    std::string Run(std::span<const uint8_t> in);
    std::string Run(std::string_view in) {
        return Run(std::span(reinterpret_cast<const uint8_t*>(in.data()), in.size()));
    }

private:
    OpenSsl::CipherCtxPtr ctx_;
    int block_ = 1;
    bool finished_ = false;
};

class CipherStreamBuf : public std::streambuf {
public:
    // Write direction: transformed bytes go to `sink`.
    CipherStreamBuf(std::unique_ptr<CipherTransform> transform, std::ostream& sink);
    // Read direction: bytes are read from `source` and come out transformed.
    CipherStreamBuf(std::unique_ptr<CipherTransform> transform, std::istream& source);
    ~CipherStreamBuf() override;

    // Write direction: transforms what is buffered, writes the final block and flushes the sink;
    // once. CryptographicException when the final block fails, std::ios_base::failure when the sink
    // refuses the bytes.
    void Close();
    bool closed() const { return closed_; }

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    int_type underflow() override;

private:
    void drainPut();
    void emit();

    std::unique_ptr<CipherTransform> transform_;
    std::ostream* sink_ = nullptr;
    std::istream* source_ = nullptr;
    std::vector<char> buffer_;
    std::string out_;
    std::string in_;
    bool closed_ = false;
    bool sourceDone_ = false;
};

// A stream over a CipherStreamBuf. Errors of the transform reach the caller (badbit throws). The
// destructor closes it; call Close to see a failure of the final block.
class CipherStream : public std::iostream {
public:
    CipherStream(std::unique_ptr<CipherTransform> transform, std::ostream& sink);
    CipherStream(std::unique_ptr<CipherTransform> transform, std::istream& source);
    ~CipherStream() override;
    void Close() { buf_.Close(); }

private:
    CipherStreamBuf buf_;
};

}  // namespace RAZoro::Orbit::Tools::Security
