/*
 * Splits a table's text into sheets, kept both in file order and by name, and passes each data row
 * to its sheet. The list and the dictionary share the same sheet objects, so Parse and Clear must
 * change both together.
 */
#include "client/core/data/Excel.h"

#include <stdexcept>

#include "client/core/log/DIDid.h"
#include "utility/strings/Format.h"
#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace Strings = RAZoro::Orbit::Tools::Strings;

// Adds to the sheets already held, so parsing the same file again without Clear throws on its
// first sheet name.
void Excel::Parse(const std::vector<std::string>& lines) {
    std::shared_ptr<ExcelSheet> sheet;
    int counter = 0;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        std::vector<std::string> cells = Strings::Split(line, '\t');
        // A title is a lone cell in angle brackets; a line with a tab in it is a row even if it
        // starts with '<'.
        if (cells.size() == 1 && cells[0].size() >= 2 && cells[0].front() == '<' && cells[0].back() == '>') {
            std::string name = cells[0].substr(1, cells[0].size() - 2);
            if (mSheetDict.count(name)) throw std::runtime_error("repeated sheet name: " + name);
            sheet = std::make_shared<ExcelSheet>(mType, static_cast<int>(mSheetList.size()), name);
            mSheetList.push_back(sheet);
            mSheetDict.emplace(std::move(name), sheet);
            counter = 0;
            continue;
        }
        if (!sheet) continue;  // text before the first sheet
        // With three title lines, counts 0, 1 and 2 are skipped and the fourth line is the first
        // row loaded.
        if (counter++ < ExcelSheet::TITLE_LINE_NUM) continue;
        sheet->LoadLine(std::move(cells));
    }
}

std::shared_ptr<ExcelSheet> Excel::GetSheet(int sheetIndex) const {
    if (sheetIndex < 0 || sheetIndex >= SheetCount()) {
        DIDid::Error(Strings::Format("Excel, GetSheet Error, sheetIndex invalid : {0}", sheetIndex));
        return nullptr;
    }
    return mSheetList[sheetIndex];
}

std::shared_ptr<ExcelSheet> Excel::GetSheet(const std::string& sheetName) const {
    if (sheetName.empty()) {
        DIDid::Error("Excel, GetSheet Error, sheetName is empty.");
        return nullptr;
    }
    auto it = mSheetDict.find(sheetName);
    return it == mSheetDict.end() ? nullptr : it->second;
}

std::optional<std::string> Excel::GetSheetName(int sheetIndex) const {
    if (sheetIndex < 0 || sheetIndex >= SheetCount()) {
        DIDid::Error(Strings::Format("Excel, GetSheetName Error, sheetIndex invalid : {0}", sheetIndex));
        return std::nullopt;
    }
    return mSheetList[sheetIndex]->name;
}

void Excel::Clear() {
    // Callers may still hold a sheet from GetSheet, so dropping the pointers alone would not empty
    // it.
    for (const auto& sheet : mSheetList) sheet->Clear();
    mSheetList.clear();
    mSheetDict.clear();
}

}  // namespace ROZazuvi
