#pragma once
// Text encodings. The library's API is UTF-8; code that counts UTF-16 units (as the scripts and the
// stored formats do) converts to std::u16string. Every decoder is total: a malformed or cut-off
// sequence becomes U+FFFD and decoding goes on, so no input can fail or read past its end.
#include <string>
#include <string_view>

namespace RAZoro::Orbit::Tools::Strings {

// UTF-8 <-> UTF-16: malformed UTF-8 bytes each become U+FFFD; unpaired surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-8 <-> UTF-32: malformed bytes become U+FFFD; surrogates and values past U+10FFFF become U+FFFD.
std::u32string Utf8ToUtf32(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);

enum class ByteOrder { LittleEndian, BigEndian };

// The bytes of the text in UTF-16 or UTF-32 (no byte-order mark).
std::string EncodeUtf16Bytes(std::string_view utf8, ByteOrder order = ByteOrder::LittleEndian);
std::string EncodeUtf32Bytes(std::string_view utf8, ByteOrder order = ByteOrder::LittleEndian);
// Reads such bytes back (no byte-order mark expected); a trailing partial unit becomes U+FFFD.
std::string DecodeUtf16Bytes(std::string_view bytes, ByteOrder order = ByteOrder::LittleEndian);
std::string DecodeUtf32Bytes(std::string_view bytes, ByteOrder order = ByteOrder::LittleEndian);

// ASCII: every code point past U+007F (and every malformed byte) becomes '?'.
std::string EncodeAscii(std::string_view utf8);

}  // namespace RAZoro::Orbit::Tools::Strings
