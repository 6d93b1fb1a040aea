/*
 * Hashes the UTF-16 bytes of a text and writes each digest byte in unpadded decimal with an O
 * after it: bytes 7 and 255 give 7O255O.
 */
#include "utility/security/HashEncode.h"

#include "utility/security/Digests.h"
#include "utility/strings/Utf.h"

namespace RAZoro::Orbit::Tools::Security {

std::string HashEncode::HashEncoding(const std::string& security) {
    const std::string bytes = Strings::EncodeUtf16Bytes(security);
    std::string out;
    for (uint8_t b :
         Sha512::Compute(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))) {
        out += std::to_string(b);
        out += 'O';
    }
    return out;
}

}  // namespace RAZoro::Orbit::Tools::Security
