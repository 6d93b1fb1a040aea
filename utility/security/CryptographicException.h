#pragma once
// A failed cipher or key step: a refused key size, damaged cipher text, a bad padding, a provider the
// library cannot load. Messages never carry key or IV bytes.
#include <string>

#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Security {

class CryptographicException : public detail::ErrorOf<std::runtime_error> {
public:
    std::string_view kind_name() const noexcept override { return "CryptographicException"; }
    explicit CryptographicException(const std::string& message) : ErrorOf(message) {}
};

}  // namespace RAZoro::Orbit::Tools::Security
