#pragma once
// Rows of the configuration tables. A row class reads its own cells in column order in ReadData;
// the id in the first cell is read for it before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ROZazuvi {

// One value per table type; the name of the value is also the table's file name.
enum class ExcelDataType : int { Invalid = -1, CRICPK = 0, CRICueSheet = 1, Count = 2 };

// "CRICPK", "CRICueSheet", "Invalid"; the number for a value without a name.
std::string ToString(ExcelDataType type);

class ExcelDataBase {
public:
    virtual ~ExcelDataBase() = default;

    // A field that SetField can reach.
    using FieldRef =
        std::variant<std::monostate, std::string*, int32_t*, uint32_t*, float*, bool*, std::vector<int32_t>*>;

    int32_t id = 0;

    // Reads the row's own columns after the id; the base has none.
    virtual bool ReadData() { return true; }
    // The row class's name, as error texts give it.
    virtual const char* ClassName() const { return "ExcelDataBase"; }

    // Points the row at the cells of its line and restarts reading at the first cell.
    void SetCells(std::vector<std::string> cells);
    const std::vector<std::string>& Cells() const { return mData; }

    // Sets a field by name from a text. `fieldType` (any letter case) is "string" (where "null" and
    // empty become the empty text), "int" or "float" (the parsed number, 0 when it does not parse),
    // or another type name, in which case the text is converted to the field's own type. Logs and
    // returns false for an empty type, an unknown field or a text that does not convert.
    bool SetField(const std::string& fieldName, const std::string& fieldType, const std::string& fieldValue);

    // Next cell readers for row classes. Past the last cell each logs the row and gives the empty text.
    int32_t ReadInt();         // 0 when the cell does not parse
    uint32_t ReadUInt();       // 0 when the cell does not parse
    float ReadFloat();         // -1 when the cell does not parse
    std::string ReadString();  // "null" reads as the empty text

protected:
    // The field of that name, for SetField; row classes add theirs and fall back to the base.
    virtual FieldRef FindField(std::string_view name);

private:
    std::vector<std::string> mData;
    std::size_t mPos = 0;
};

// An audio archive of the audio middleware.
class CRICPK : public ExcelDataBase {
public:
    std::string desc;
    std::string cpkName;
    std::vector<int32_t> cueSheets;
    std::string package;

    bool ReadData() override;
    const char* ClassName() const override { return "CRICPK"; }

protected:
    FieldRef FindField(std::string_view name) override;
};

// A cue sheet of the audio middleware and its files.
class CRICueSheet : public ExcelDataBase {
public:
    std::string cueSheet;
    std::string acb;
    std::string awb;
    std::string package;

    bool ReadData() override;
    const char* ClassName() const override { return "CRICueSheet"; }

protected:
    FieldRef FindField(std::string_view name) override;
};

}  // namespace ROZazuvi
