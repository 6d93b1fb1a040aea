/*
 * Reads, prints and orders package versions. The text constructor cuts its input at the dots and
 * hands up to four pieces to parsePiece, which gives a number or throws; the equality and ordering
 * operators of the class all rest on CompareTo.
 */
#include "client/update/Version.h"

#include <charconv>
#include <vector>

namespace ROZazuvi {

namespace {

bool blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// One piece: optional blanks, an optional '+', decimal digits, optional blanks; at most 2^32 - 1.
uint32_t parsePiece(std::string_view piece, std::string_view whole) {
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    uint32_t value = 0;
    auto r = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // from_chars stops at the first character it cannot use, so the end pointer is checked too:
    // "1a" would otherwise pass as 1. 4294967296 fails as out of range.
    if (piece.empty() || r.ec != std::errc() || r.ptr != piece.data() + piece.size())
        throw FormatException("Input string was not in a correct format: version \"" + std::string(whole) +
                              "\"");
    return value;
}

}  // namespace

Version::Version(std::string_view version) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        size_t dot = version.find('.', start);
        pieces.push_back(
            version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (pieces.size() < 3) return;
    Major = parsePiece(pieces[0], version);
    Minor = parsePiece(pieces[1], version);
    Build = parsePiece(pieces[2], version);
    if (pieces.size() > 3) Res = parsePiece(pieces[3], version);
}

std::string Version::ToString() const {
    return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build) + "." +
           std::to_string(Res);
}

int Version::CompareTo(const Version& version) const {
    const uint32_t mine[] = {Major, Minor, Build, Res};
    const uint32_t theirs[] = {version.Major, version.Minor, version.Build, version.Res};
    for (int i = 0; i < 4; ++i)
        if (mine[i] != theirs[i]) return mine[i] < theirs[i] ? -1 : 1;
    return 0;
}

}  // namespace ROZazuvi
