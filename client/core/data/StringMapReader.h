#pragma once
// Reads the line formats of the string maps: "key=value" dictionaries, id-keyed dictionaries and
// comma-separated records. Lines come from the shared LineReader; when empty lines are skipped, the
// control characters (bytes below 0x20) that start a line are dropped with them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/data/LineReader.h"

namespace ROZazuvi {

class StringMapReader {
public:
    // Over the bytes of a file or the text of a built-in text resource (UTF-8).
    explicit StringMapReader(std::string bytes);
    StringMapReader(const StringMapReader&) = delete;
    StringMapReader& operator=(const StringMapReader&) = delete;

    // The whole file; null when it cannot be opened.
    static std::unique_ptr<StringMapReader> Open(const std::string& path);

    bool canRead() const;
    std::optional<std::string> ReadLine(bool skipEmptyLines = true);

    // key -> value of every "key=value" line: split at the first "=", both sides trimmed, "\n" in
    // the value turned into a line feed; "//" comment lines and lines with an empty side are left
    // out; a later key replaces an earlier one.
    std::unordered_map<std::string, std::string> ReadStr2StrDict();
    // The same with keys read as unsigned 32-bit numbers; lines whose key is not one are left out.
    // `path` names the source for callers that keep it; the reader does not use it.
    std::unordered_map<uint32_t, std::string> ReadID2StrDict(const std::string& path = "");
    // The next comma-separated record. Quoted cells may hold commas and line breaks, and "" stands
    // for one double quote; "\n" becomes a line feed. The result is one shared list that the next
    // call replaces; null at the end of the buffer.
    const std::vector<std::string>* ReadCSV();

private:
    // The next "key=value" pair of the dictionary format; false at the end.
    bool nextPair(std::string& key, std::string& value);

    std::string mBuffer;
    LineReader mLines;
    static inline std::vector<std::string> mTemp;
};

}  // namespace ROZazuvi
