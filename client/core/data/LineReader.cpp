#include "client/core/data/LineReader.h"

namespace ROZazuvi {

LineReader::LineReader(std::string_view text) : mText(text) {
    if (mText.starts_with("\xEF\xBB\xBF")) mOffset = 3;
}

std::optional<std::string_view> LineReader::ReadLine(bool skipEmptyLines) {
    while (mOffset < mText.size()) {
        std::size_t start = mOffset;
        std::size_t end = mText.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = mText.size();
        mOffset = end;
        if (mOffset < mText.size()) {
            if (mText[mOffset] == '\r' && mOffset + 1 < mText.size() && mText[mOffset + 1] == '\n') ++mOffset;
            ++mOffset;
        }
        if (end > start || !skipEmptyLines) return mText.substr(start, end - start);
    }
    return std::nullopt;
}

void LineReader::ReadLines(std::string_view text, std::vector<std::string>& lines) {
    LineReader reader(text);
    while (auto line = reader.ReadLine()) lines.emplace_back(*line);
}

}  // namespace ROZazuvi
