#pragma once
// Base64 in the standard alphabet with '=' padding. Decoding skips white space and refuses anything
// else that is not Base64 (a stray character, a length that is not a multiple of 4, more than two
// padding characters).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace RAZoro::Orbit::Tools::Security::Base64 {

std::string Encode(std::span<const uint8_t> bytes);
std::string Encode(std::string_view bytes);
// The decoded bytes, or nullopt when `text` is not Base64.
std::optional<std::string> Decode(std::string_view text);

}  // namespace RAZoro::Orbit::Tools::Security::Base64
