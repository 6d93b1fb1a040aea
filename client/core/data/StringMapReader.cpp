/*
 * Turns a text buffer into dictionaries or comma-separated records, pulling one line at a time
 * from a LineReader. Both dictionary readers share nextPair, which filters and splits the lines,
 * while ReadCSV works on ReadLine directly. Reading moves forward through the buffer, so each call
 * continues where the last one stopped.
 */
#include "client/core/data/StringMapReader.h"

#include <fstream>
#include <sstream>

#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace Strings = RAZoro::Orbit::Tools::Strings;

// `bytes` is moved from here, so mLines must be built from mBuffer; that relies on mBuffer being
// declared before mLines.
StringMapReader::StringMapReader(std::string bytes) : mBuffer(std::move(bytes)), mLines(mBuffer) {}

std::unique_ptr<StringMapReader> StringMapReader::Open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream ss;
    ss << in.rdbuf();
    // The input stream is tested, not `ss`: inserting an empty file sets the fail bit on `ss`, yet
    // it is a valid empty text.
    if (in.bad()) return nullptr;
    return std::make_unique<StringMapReader>(ss.str());
}

bool StringMapReader::canRead() const {
    return mLines.canRead();
}

std::optional<std::string> StringMapReader::ReadLine(bool skipEmptyLines) {
    while (auto line = mLines.ReadLine(skipEmptyLines)) {
        if (!skipEmptyLines) return std::string(*line);
        // The cast keeps UTF-8 bytes of 0x80 and above from comparing as negative. A tab before
        // "a=1" is dropped, a space (0x20) stays, and a line of control characters alone is passed
        // over.
        std::size_t start = 0;
        while (start < line->size() && static_cast<unsigned char>((*line)[start]) < 0x20) ++start;
        if (start < line->size()) return std::string(line->substr(start));
    }
    return std::nullopt;
}

bool StringMapReader::nextPair(std::string& key, std::string& value) {
    while (auto line = ReadLine()) {
        if (line->starts_with("//")) continue;
        // Only the first "=" splits, so "a = b=c" gives the key "a" and the value "b=c".
        std::size_t eq = line->find('=');
        if (eq == std::string::npos) continue;
        std::string_view k = Strings::TrimWhiteSpace(std::string_view(*line).substr(0, eq));
        std::string_view v = Strings::TrimWhiteSpace(std::string_view(*line).substr(eq + 1));
        if (k.empty() || v.empty()) continue;
        key.assign(k);
        // Done after the trim, so a line feed written as "\n" at either end of the value survives.
        value = Strings::ReplaceAll(v, "\\n", "\n");
        return true;
    }
    return false;
}

std::unordered_map<std::string, std::string> StringMapReader::ReadStr2StrDict() {
    std::unordered_map<std::string, std::string> dict;
    std::string key, value;
    while (nextPair(key, value)) dict.insert_or_assign(key, std::move(value));
    return dict;
}

std::unordered_map<uint32_t, std::string> StringMapReader::ReadID2StrDict(const std::string& /*path*/) {
    std::unordered_map<uint32_t, std::string> dict;
    std::string key, value;
    while (nextPair(key, value))
        if (auto id = Strings::TryParseUInt32(key)) dict.insert_or_assign(*id, std::move(value));
    return dict;
}

const std::vector<std::string>* StringMapReader::ReadCSV() {
    auto line = ReadLine();
    if (!line) return nullptr;
    // The list is static, so a call on one reader also replaces the record another reader
    // returned.
    mTemp.clear();
    std::string cell;
    bool quoted = false;
    std::string text = std::move(*line);
    while (true) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (quoted) {
                if (c != '"') {
                    // Inside quotes a doubled quote is one literal quote and a single one closes
                    // the cell: the line a,"b ""x"", c" gives the two cells a and b "x", c.
                    cell += c;
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                mTemp.push_back(Strings::ReplaceAll(cell, "\\n", "\n"));
                cell.clear();
            } else {
                cell += c;
            }
        }
        if (!quoted) break;
        // A quoted cell goes on over the line break.
        auto next = ReadLine(false);
        // The buffer ended inside a quoted cell; what was gathered so far becomes the last cell.
        if (!next) break;
        cell += '\n';
        text = std::move(*next);
    }
    // No comma follows the last cell, so it is added here: "a," gives "a" and an empty cell.
    mTemp.push_back(Strings::ReplaceAll(cell, "\\n", "\n"));
    return &mTemp;
}

}  // namespace ROZazuvi
