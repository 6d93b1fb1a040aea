#pragma once
// The one line splitter of the client's text tables and string maps. Lines end at "\n", "\r" or
// "\r\n"; a UTF-8 byte-order mark at the start is dropped. Empty lines are skipped the same way for
// every format, so a blank line never cuts off what follows it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ROZazuvi {

class LineReader {
public:
    // Reads over `text`, which must outlive the reader.
    explicit LineReader(std::string_view text);

    bool canRead() const { return mOffset < mText.size(); }
    std::size_t offset() const { return mOffset; }
    // The next line without its line break; none at the end. With `skipEmptyLines` false, a line
    // break directly ahead gives an empty line.
    std::optional<std::string_view> ReadLine(bool skipEmptyLines = true);

    // Every non-empty line of `text`, appended to `lines`.
    static void ReadLines(std::string_view text, std::vector<std::string>& lines);

private:
    std::string_view mText;
    std::size_t mOffset = 0;
};

}  // namespace ROZazuvi
