#pragma once
// A decimal rendering of a SHA-512 digest: each of its 64 bytes as a decimal number followed by "O".
#include <climits>
#include <string>

#include "utility/systems/ObjectExtensions.h"

namespace RAZoro::Orbit::Tools::Security {

class HashEncode {
public:
    // Of the SHA-512 of the UTF-16LE bytes of `security`.
    static std::string HashEncoding(const std::string& security);
    // HashEncoding of a fresh number from 0 to 2147483646 (RandomExtensions::StrictNext; `r` is not
    // used). Not for secrets: the number comes from a non-cryptographic generator.
    template <class R>
    static std::string GetSecurity(R& r) {
        return HashEncoding(std::to_string(RandomExtensions::StrictNext(r, INT_MAX)));
    }
};

}  // namespace RAZoro::Orbit::Tools::Security
