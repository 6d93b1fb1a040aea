#pragma once
// Hides a text inside another as zero-width characters and finds it again: each UTF-8 bit of the
// hidden text becomes U+200B (0) or U+200C (1), bytes are separated by U+2060 and the block sits
// between two U+FEFF marks in the middle of the cover text. There is no key: anyone who knows the
// characters reads the hidden text, so this is marking, not secrecy. Positions count UTF-16 units.
#include <string>

namespace RAZoro::Orbit::Tools::Security {

class ZeroWidthCodec {
public:
    static constexpr const char* MissText = "No private message was found in that text.";

    // `pub` with the block of `hidden` inserted before its UTF-16 unit floor(length / 2) (after a
    // surrogate pair rather than inside it), or appended to a cover of one unit; "" for an empty cover.
    static std::string Encrypt(const std::string& pub, const std::string& hidden);
    static std::string InjectZeroWidthString(const std::string& s, const std::string& hidden) {
        return Encrypt(s, hidden);
    }
    // The hidden text: the part between the first two marks (after the first when there is one
    // mark, the whole text when there is none). MissText when that part is not a hidden block (an
    // empty byte, a byte above 255) or decodes to fewer than 2 UTF-16 units.
    static std::string Decrypt(const std::string& pub);
    static std::string DecodeZeroWidthString(const std::string& s) { return Decrypt(s); }
    // The stand-alone form: bits as above, bytes separated by U+200D, no marks; "" for "".
    static std::string Encode(const std::string& str);
    static std::string EncodeToZeroWidthText(const std::string& s) { return Encode(s); }
};

}  // namespace RAZoro::Orbit::Tools::Security
