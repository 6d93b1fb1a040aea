#pragma once
// AES-256 in ECB mode with PKCS7 padding over texts (Base64) and byte arrays; keys are given as bytes
// or as passwords of up to 32 characters.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "utility/security/CryptographicException.h"

namespace ROZazuvi {

// A failed cipher step: wrong key, damaged data, bad padding.
using CryptographicException = RAZoro::Orbit::Tools::Security::CryptographicException;

class AesTool {
public:
    static constexpr int AESKeyLength = 32;
    static constexpr char AESFillChar = 'Y';
    // From the key settings; throws std::runtime_error when none are loaded.
    static std::string DefaultPassword();

    // Password forms: the password goes through FmtPassword and is used as its UTF-8 bytes.
    static std::string Encrypt(std::string_view text, std::string_view password);
    // Throws FormatException for text that is not Base64, CryptographicException for a wrong password.
    static std::string Decrypt(std::string_view base64, std::string_view password);
    static std::vector<uint8_t> Encrypt(std::span<const uint8_t> bytes, std::string_view password);
    static std::vector<uint8_t> Decrypt(std::span<const uint8_t> bytes, std::string_view password);
    // Key forms: the first 32 key bytes, or all of them followed by zero bytes up to 32.
    static std::vector<uint8_t> Encrypt(std::span<const uint8_t> bytes, std::span<const uint8_t> key);
    static std::vector<uint8_t> Decrypt(std::span<const uint8_t> bytes, std::span<const uint8_t> key);

    // Filled on the right with 'Y' to 32 characters, or cut to its first 32; empty counts as null.
    static std::string FmtPassword(std::string_view password);

    // One AES-256-ECB-PKCS7 pass with an exact 32-byte key.
    static std::vector<uint8_t> Transform(bool encrypt, std::span<const uint8_t> data,
                                          std::span<const uint8_t, 32> key);
};

}  // namespace ROZazuvi
