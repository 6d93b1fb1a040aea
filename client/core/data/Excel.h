#pragma once
// One configuration table file: its sheets in file order and by name, with typed row lookups.
// Lookups hand out shared rows, which stay valid after the table is cleared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/data/ExcelSheet.h"

namespace ROZazuvi {

class Excel {
public:
    explicit Excel(ExcelDataType type) : mType(type) {}

    ExcelDataType Type() const { return mType; }

    // Reads the lines of a table file (empty lines already left out): "<name>" lines open sheets,
    // the three lines after each are headers, the rest are rows. Throws std::runtime_error for a
    // repeated sheet name.
    void Parse(const std::vector<std::string>& lines);

    int SheetCount() const { return static_cast<int>(mSheetList.size()); }
    // Null, with an error logged, for an index outside the sheets or an empty name; null silently
    // for a name that no sheet has.
    std::shared_ptr<ExcelSheet> GetSheet(int sheetIndex) const;
    std::shared_ptr<ExcelSheet> GetSheet(const std::string& sheetName) const;
    std::optional<std::string> GetSheetName(int sheetIndex) const;

    std::shared_ptr<const ExcelRowDict> GetDataDic(int sheetIndex = 0) const {
        return dictOf(GetSheet(sheetIndex));
    }
    std::shared_ptr<const ExcelRowDict> GetDataDic(const std::string& sheetName) const {
        return dictOf(GetSheet(sheetName));
    }

    // The first row with the id that is a T, searching the sheets in order.
    template <class T>
    std::shared_ptr<T> GetData(int32_t id) const {
        for (const auto& sheet : mSheetList)
            if (auto row = std::dynamic_pointer_cast<T>(sheet->DataDict.Get(id))) return row;
        return nullptr;
    }
    template <class T>
    std::shared_ptr<T> GetData(int32_t id, int sheetIndex) const {
        return rowOf<T>(GetSheet(sheetIndex), id);
    }
    template <class T>
    std::shared_ptr<T> GetData(int32_t id, const std::string& sheetName) const {
        return rowOf<T>(GetSheet(sheetName), id);
    }

    // A new list of the sheet's rows in the order they were added; a row that is not a T gives a
    // null entry. None when there is no such sheet.
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> GetDataList(int sheetIndex = 0) const {
        return listOf<T>(GetSheet(sheetIndex));
    }
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> GetDataList(const std::string& sheetName) const {
        return listOf<T>(GetSheet(sheetName));
    }
    // One list per sheet, in sheet order.
    template <class T>
    std::vector<std::vector<std::shared_ptr<T>>> GetDataLists() const {
        std::vector<std::vector<std::shared_ptr<T>>> lists;
        for (const auto& sheet : mSheetList) lists.push_back(*listOf<T>(sheet));
        return lists;
    }

    // Forgets every sheet and row.
    void Clear();

private:
    static std::shared_ptr<const ExcelRowDict> dictOf(const std::shared_ptr<ExcelSheet>& sheet) {
        return sheet ? std::shared_ptr<const ExcelRowDict>(sheet, &sheet->DataDict) : nullptr;
    }
    template <class T>
    static std::shared_ptr<T> rowOf(const std::shared_ptr<ExcelSheet>& sheet, int32_t id) {
        return sheet ? std::dynamic_pointer_cast<T>(sheet->DataDict.Get(id)) : nullptr;
    }
    template <class T>
    static std::optional<std::vector<std::shared_ptr<T>>> listOf(const std::shared_ptr<ExcelSheet>& sheet) {
        if (!sheet) return std::nullopt;
        std::vector<std::shared_ptr<T>> list;
        list.reserve(sheet->DataDict.Count());
        for (const auto& [id, row] : sheet->DataDict) list.push_back(std::dynamic_pointer_cast<T>(row));
        return list;
    }

    ExcelDataType mType;
    std::vector<std::shared_ptr<ExcelSheet>> mSheetList;
    std::unordered_map<std::string, std::shared_ptr<ExcelSheet>> mSheetDict;
};

}  // namespace ROZazuvi
