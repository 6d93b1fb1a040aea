/*
 * Selects OpenSSL ciphers, runs them over bytes in one direction and puts that behind a standard
 * stream. A CipherSpec sets up a CipherTransform, which takes any number of Update calls and then
 * one Final. CipherStreamBuf drives such a transform: written bytes collect in buffer_, pass
 * through Update into out_ and go on to the sink, while reads pull from the source into in_. The
 * final block appears when the writer is closed or the source runs out.
 */
#include "utility/security/Cipher.h"

#include <openssl/core_names.h>
#include <openssl/params.h>

#include <algorithm>
#include <utility>

#include "utility/security/CryptographicException.h"
#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Security {

namespace {

// Serves both as the largest input of one EVP call, whose length is an int, and as the size of the
// stream buffer.
constexpr std::size_t kPiece = 64 * 1024;

const char* modeSuffix(CipherMode mode) {
    switch (mode) {
        case CipherMode::CBC:
            return "CBC";
        case CipherMode::ECB:
            return "ECB";
        case CipherMode::CFB:
            return "CFB";  // 128-bit feedback
        case CipherMode::OFB:
            return "OFB";
        case CipherMode::CTS:
            break;
    }
    throw NotSupportedException("The cipher mode is not supported.");
}

}  // namespace

CipherSpec AesCipher(std::size_t keyBytes, CipherMode mode) {
    if (keyBytes != 16 && keyBytes != 24 && keyBytes != 32)
        throw CryptographicException("Specified key is not a valid size for this algorithm.");
    // A 32-byte key in CBC mode gives "AES-256-CBC".
    const std::string name = "AES-" + std::to_string(keyBytes * 8) + "-" + modeSuffix(mode);
    return {OpenSsl::FetchCipher(name.c_str(), false)};
}

CipherSpec DesCipher(CipherMode mode) {
    if (mode != CipherMode::CBC && mode != CipherMode::ECB)
        throw NotSupportedException("The cipher mode is not supported.");
    return {OpenSsl::FetchCipher(mode == CipherMode::CBC ? "DES-CBC" : "DES-ECB", true)};
}

CipherSpec Rc2Cipher() {
    // The two flags are variableKey and rc2; they make the CipherTransform constructor set the key
    // length and the effective bits from the key it is given.
    return {OpenSsl::FetchCipher("RC2-CBC", true), true, true};
}

CipherTransform::CipherTransform(const CipherSpec& suite, std::span<const uint8_t> key,
                                 std::span<const uint8_t> iv, bool encrypt, PaddingMode padding)
    : ctx_(EVP_CIPHER_CTX_new()) {
    if (padding != PaddingMode::None && padding != PaddingMode::PKCS7)
        throw NotSupportedException("The padding mode is not supported.");
    if (!ctx_) OpenSsl::Fail("Could not create a cipher context");
    const EVP_CIPHER* cipher = suite.cipher.get();
    const bool variable = suite.variableKey;
    if (key.empty() || (!variable && static_cast<int>(key.size()) != EVP_CIPHER_get_key_length(cipher)))
        throw CryptographicException("Specified key is not a valid size for this algorithm.");
    const int ivLength = EVP_CIPHER_get_iv_length(cipher);
    // ECB takes no IV: whatever is passed plays no part.
    if (ivLength > 0 && static_cast<int>(iv.size()) != ivLength)
        throw CryptographicException(
            "Specified initialization vector (IV) does not match the block size for this algorithm.");
    // This first call selects the cipher without a key. Given the key now, OpenSSL would read it
    // at the cipher's default length, before the real length could be set.
    if (EVP_CipherInit_ex2(ctx_.get(), cipher, nullptr, nullptr, encrypt ? 1 : 0, nullptr) != 1)
        OpenSsl::Fail("Could not start the cipher");
    if (variable && EVP_CIPHER_CTX_set_key_length(ctx_.get(), static_cast<int>(key.size())) != 1)
        OpenSsl::Fail("The cipher refused the key length");
    // RC2's effective bits are read when the key is set, so they go in before it.
    if (suite.rc2) {
        unsigned int bits = static_cast<unsigned int>(key.size() * 8);
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_CIPHER_PARAM_RC2_KEYBITS, &bits),
                                     OSSL_PARAM_construct_end()};
        if (EVP_CIPHER_CTX_set_params(ctx_.get(), params) != 1)
            OpenSsl::Fail("The cipher refused the key bits");
    }
    // The null cipher keeps the one chosen above; this call supplies the key and IV.
    if (EVP_CipherInit_ex2(ctx_.get(), nullptr, key.data(), ivLength > 0 ? iv.data() : nullptr,
                           encrypt ? 1 : 0, nullptr) != 1)
        OpenSsl::Fail("Could not start the cipher");
    // With padding off, a block mode needs input that is a whole number of blocks, otherwise Final
    // fails. CFB and OFB work as streams with a block size of 1 and add no padding.
    EVP_CIPHER_CTX_set_padding(ctx_.get(), padding == PaddingMode::PKCS7 ? 1 : 0);
    block_ = std::max(1, EVP_CIPHER_CTX_get_block_size(ctx_.get()));
}

void CipherTransform::Update(std::span<const uint8_t> in, std::string& out) {
    if (finished_) throw InvalidOperationException("The cipher transform is finished.");
    while (!in.empty()) {
        const std::size_t n = std::min(in.size(), kPiece);
        const std::size_t start = out.size();
        // The extra block makes room for bytes that an earlier Update held back and this one
        // releases.
        out.resize(start + n + static_cast<std::size_t>(block_));
        int got = 0;
        if (EVP_CipherUpdate(ctx_.get(), reinterpret_cast<unsigned char*>(out.data() + start), &got,
                             in.data(), static_cast<int>(n)) != 1) {
            out.resize(start);
            OpenSsl::Fail("The cipher failed");
        }
        out.resize(start + static_cast<std::size_t>(got));
        in = in.subspan(n);
    }
}

void CipherTransform::Final(std::string& out) {
    if (finished_) throw InvalidOperationException("The cipher transform is finished.");
    // Set before the call, so a Final that fails cannot be tried again.
    finished_ = true;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(block_));
    int got = 0;
    if (EVP_CipherFinal_ex(ctx_.get(), reinterpret_cast<unsigned char*>(out.data() + start), &got) != 1) {
        out.resize(start);
        throw CryptographicException(OpenSsl::ErrorText("Padding is invalid and cannot be removed"));
    }
    out.resize(start + static_cast<std::size_t>(got));
}

std::string CipherTransform::Run(std::span<const uint8_t> in) {
    std::string out;
    out.reserve(in.size() + static_cast<std::size_t>(block_));
    // Run ends the transform, so each one handles a single message; a second Run throws
    // InvalidOperationException.
    Update(in, out);
    Final(out);
    return out;
}

// --- stream -----------------------------------------------------------------------------------------

CipherStreamBuf::CipherStreamBuf(std::unique_ptr<CipherTransform> transform, std::ostream& sink)
    : transform_(std::move(transform)), sink_(&sink), buffer_(kPiece) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

CipherStreamBuf::CipherStreamBuf(std::unique_ptr<CipherTransform> transform, std::istream& source)
    : transform_(std::move(transform)), source_(&source), buffer_(kPiece) {
    // The empty get area sends the first read to underflow.
    setg(nullptr, nullptr, nullptr);
}

CipherStreamBuf::~CipherStreamBuf() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report it; Close does.
    }
}

void CipherStreamBuf::emit() {
    if (out_.empty()) return;
    sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
    // Cleared before the sink is checked, so refused bytes are not sent a second time.
    out_.clear();
    if (!*sink_) throw std::ios_base::failure("Could not write the cipher text.");
}

void CipherStreamBuf::drainPut() {
    const auto n = static_cast<std::size_t>(pptr() - pbase());
    if (n > 0) {
        transform_->Update(std::span(reinterpret_cast<const uint8_t*>(pbase()), n), out_);
        // The put area is reset before emit, which may throw; otherwise a later call would
        // transform the same bytes twice.
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        emit();
    }
}

CipherStreamBuf::int_type CipherStreamBuf::overflow(int_type ch) {
    if (!sink_ || closed_) return traits_type::eof();
    drainPut();
    // An eof argument asks only for draining. For a real character there is room, because drainPut
    // has just left the buffer empty.
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

std::streamsize CipherStreamBuf::xsputn(const char* s, std::streamsize n) {
    if (!sink_ || closed_) return 0;
    // The strict comparison leaves at least one slot free. Larger writes skip the buffer, but what
    // is already in it must be transformed first to keep the bytes in order.
    if (n < epptr() - pptr()) {
        std::copy(s, s + n, pptr());
        pbump(static_cast<int>(n));
        return n;
    }
    drainPut();
    transform_->Update(std::span(reinterpret_cast<const uint8_t*>(s), static_cast<std::size_t>(n)), out_);
    emit();
    return n;
}

int CipherStreamBuf::sync() {
    if (!sink_ || closed_) return 0;
    // A flush cannot push out a partial block: after 20 bytes of AES-CBC encryption 16 reach the
    // sink, and the other 4 wait for Close.
    drainPut();
    sink_->flush();
    return *sink_ ? 0 : -1;
}

CipherStreamBuf::int_type CipherStreamBuf::underflow() {
    if (!source_) return traits_type::eof();
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    in_.clear();
    while (in_.empty() && !sourceDone_) {
        source_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const auto got = static_cast<std::size_t>(source_->gcount());
        if (got > 0)
            transform_->Update(std::span(reinterpret_cast<const uint8_t*>(buffer_.data()), got), in_);
        // A short read marks the end of the source. If its length is an exact multiple of the
        // buffer size, one more read returns nothing and ends it. sourceDone_ is set ahead of
        // Final so that a padding failure does not lead to a second Final.
        if (got < buffer_.size()) {
            sourceDone_ = true;
            transform_->Final(in_);
        }
    }
    if (in_.empty()) return traits_type::eof();
    setg(in_.data(), in_.data(), in_.data() + in_.size());
    return traits_type::to_int_type(*gptr());
}

void CipherStreamBuf::Close() {
    if (closed_) return;
    // Marked first, so the destructor does not repeat a Close that threw.
    closed_ = true;
    if (!sink_) return;
    const auto n = static_cast<std::size_t>(pptr() - pbase());
    // Dropping the put area sends later writes to overflow, which refuses them. The count is taken
    // beforehand, and the bytes are then read through buffer_ because pbase() is now null.
    setp(nullptr, nullptr);
    transform_->Update(std::span(reinterpret_cast<const uint8_t*>(buffer_.data()), n), out_);
    transform_->Final(out_);
    emit();
    sink_->flush();
    if (!*sink_) throw std::ios_base::failure("Could not write the cipher text.");
}

CipherStream::CipherStream(std::unique_ptr<CipherTransform> transform, std::ostream& sink)
    : std::iostream(nullptr), buf_(std::move(transform), sink) {
    // The base starts with a null buffer, since buf_ is constructed after it, and that sets
    // badbit. rdbuf clears the state, so it has to precede exceptions, which would otherwise throw
    // at once.
    rdbuf(&buf_);
    exceptions(std::ios::badbit);
}

CipherStream::CipherStream(std::unique_ptr<CipherTransform> transform, std::istream& source)
    : std::iostream(nullptr), buf_(std::move(transform), source) {
    rdbuf(&buf_);
    // With this, a padding failure thrown in underflow reaches the reader instead of only setting
    // badbit.
    exceptions(std::ios::badbit);
}

// Destroying buf_ may still write the final block, so the sink, held by plain pointer, must
// outlive the stream.
CipherStream::~CipherStream() = default;

}  // namespace RAZoro::Orbit::Tools::Security
