#pragma once
// One named sheet of a configuration table: its rows by id, in the order they were added.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/core/data/ExcelDataBase.h"

namespace ROZazuvi {

// Row id -> row, iterated in the order the rows were added.
class ExcelRowDict {
public:
    using Row = std::shared_ptr<ExcelDataBase>;
    using Entry = std::pair<int32_t, Row>;

    // False, with nothing changed, when the id is already there.
    bool Add(int32_t id, Row row);
    // The row with that id; null when there is none.
    Row Get(int32_t id) const;
    bool ContainsKey(int32_t id) const { return mIndex.count(id) != 0; }
    std::size_t Count() const { return mRows.size(); }
    void Clear();

    std::vector<Entry>::const_iterator begin() const { return mRows.begin(); }
    std::vector<Entry>::const_iterator end() const { return mRows.end(); }

private:
    std::vector<Entry> mRows;
    std::unordered_map<int32_t, std::size_t> mIndex;
};

class ExcelSheet {
public:
    static constexpr int TITLE_LINE_NUM = 3;

    ExcelSheet(ExcelDataType type, int index, std::string name)
        : mType(type), index(index), name(std::move(name)) {}

    ExcelDataType mType;
    int index;  // position among the table's sheets, from 0
    std::string name;
    ExcelRowDict DataDict;

    // Adds the row of one data line (its cells). Lines whose cells are all empty, rows with a
    // negative id and rows whose id is already there (logged) are dropped; the first row of an id wins.
    void LoadLine(std::vector<std::string> cells);
    void Clear() { DataDict.Clear(); }
};

}  // namespace ROZazuvi
