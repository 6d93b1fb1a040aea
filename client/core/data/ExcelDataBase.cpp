/*
 * Turns the text cells of a table row into typed fields in two ways. ReadData takes the cells in
 * column order through a shared cursor that each Read call moves on, while SetField finds one
 * field by name and converts a text value to that field's type. Row classes supply both halves: a
 * ReadData that matches their columns and a FindField that falls back to the base for the common
 * field.
 */
#include "client/core/data/ExcelDataBase.h"

#include "client/core/helpers/StringUtils.h"
#include "client/core/log/DIDid.h"
#include "utility/strings/Format.h"
#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace Strings = RAZoro::Orbit::Tools::Strings;

std::string ToString(ExcelDataType type) {
    switch (type) {
        case ExcelDataType::Invalid:
            return "Invalid";
        case ExcelDataType::CRICPK:
            return "CRICPK";
        case ExcelDataType::CRICueSheet:
            return "CRICueSheet";
        case ExcelDataType::Count:
            return "Count";
    }
    // Reached only by a value without a case above, which is then shown as its number.
    return std::to_string(static_cast<int>(type));
}

void ExcelDataBase::SetCells(std::vector<std::string> cells) {
    mData = std::move(cells);
    // The cursor must go back to the first cell, or the new row would be read from where the last
    // one stopped.
    mPos = 0;
}

std::string ExcelDataBase::ReadString() {
    // A row that is too short does not stop the load: the error is logged, the cursor stays put
    // and the field gets an empty string, which the number readers turn into their defaults.
    if (mPos >= mData.size()) {
        DIDid::Error(
            Strings::Format("ExcelData, Load Error, {0}, id: {1}, Excel load error , index: {2}, "
                            "mData.Length: {3}, mData: {4}",
                            ClassName(), id, mPos, mData.size(), StringUtils::ListToString(mData)));
        return {};
    }
    const std::string& cell = mData[mPos++];
    // Only the exact text "null" counts as empty; "Null" is kept as text.
    return cell == "null" ? std::string() : cell;
}

int32_t ExcelDataBase::ReadInt() {
    // A cell that does not parse gives 0 without a log entry, so it looks the same as a real 0.
    return Strings::TryParseInt32(ReadString()).value_or(0);
}

uint32_t ExcelDataBase::ReadUInt() {
    return Strings::TryParseUInt32(ReadString()).value_or(0u);
}

float ExcelDataBase::ReadFloat() {
    // Here the default is -1, unlike the 0 of the integer readers and of SetField's "float" type.
    return Strings::TryParseFloat(ReadString()).value_or(-1.0f);
}

ExcelDataBase::FieldRef ExcelDataBase::FindField(std::string_view name) {
    if (name == "id") return &id;
    // An empty FieldRef holds monostate, which SetField reports as an unknown field.
    return {};
}

namespace {

// A value on its way into a field: the text, or the number that "int" / "float" parsed.
using FieldValue = std::variant<std::string, int32_t, float>;

// Stores the value in the field, converting it to the field's type; false when it does not convert.
bool assign(const ExcelDataBase::FieldRef& field, const FieldValue& value);

// Joins several lambdas into one callable, so that std::visit picks the one whose parameter
// matches the field's pointer type.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};

}  // namespace

// Works in two steps: fieldType decides how the text is parsed, then assign fits the result to the
// field. With type "int", the text "abc" becomes 0 and is stored in an int field as a success;
// with a type not named below, the raw text reaches assign, fails to parse and returns false.
bool ExcelDataBase::SetField(const std::string& fieldName, const std::string& fieldType,
                             const std::string& fieldValue) {
    if (fieldType.empty()) {
        DIDid::Error("ExcelData, SetField Error : fieldName: " + fieldName + ", fieldValue: " + fieldValue +
                     ", fieldType is empty !");
        return false;
    }
    FieldRef field = FindField(fieldName);
    if (std::holds_alternative<std::monostate>(field)) {
        DIDid::Error("ExcelData, SetField Error : cannot find field " + fieldName + " in class " +
                     ClassName());
        return false;
    }
    FieldValue value;
    if (Strings::EqualsIgnoreCase(fieldType, "string"))
        value = fieldValue == "null" ? std::string() : fieldValue;
    else if (Strings::EqualsIgnoreCase(fieldType, "int"))
        value = Strings::TryParseInt32(fieldValue).value_or(0);
    else if (Strings::EqualsIgnoreCase(fieldType, "float"))
        value = Strings::TryParseFloat(fieldValue).value_or(0.0f);
    else
        value = fieldValue;
    if (!assign(field, value)) {
        DIDid::Error("ExcelData, SetField Error : fieldName: " + fieldName + ", fieldValue: " + fieldValue +
                     ", cannot convert to the field's type (fieldType: " + fieldType + ")");
        return false;
    }
    return true;
}

namespace {

// On false the field keeps its old value, since each branch converts fully before it writes.
bool assign(const ExcelDataBase::FieldRef& field, const FieldValue& value) {
    // Null when the value is already a number, which is how the branches below tell the two cases
    // apart.
    const std::string* text = std::get_if<std::string>(&value);
    return std::visit(Overload{
                          [](std::monostate) { return false; },
                          [&](std::string* f) {
                              *f = text ? *text
                                        : std::visit([](auto v) { return Strings::ToString(v); }, value);
                              return true;
                          },
                          [&](int32_t* f) {
                              if (text) {
                                  auto n = Strings::TryParseInt32(*text);
                                  if (!n) return false;
                                  *f = *n;
                              } else if (auto* n = std::get_if<int32_t>(&value)) {
                                  *f = *n;
                              } else {
                                  return false;  // a float does not narrow into an integer field
                              }
                              return true;
                          },
                          [&](uint32_t* f) {
                              if (text) {
                                  auto n = Strings::TryParseUInt32(*text);
                                  if (!n) return false;
                                  *f = *n;
                              } else if (auto* n = std::get_if<int32_t>(&value); n && *n >= 0) {
                                  *f = static_cast<uint32_t>(*n);
                              } else {
                                  // Reached by a float and by a negative integer: type "int" with
                                  // "-5" is refused rather than wrapped to a huge number.
                                  return false;
                              }
                              return true;
                          },
                          [&](float* f) {
                              if (text) {
                                  auto n = Strings::TryParseFloat(*text);
                                  if (!n) return false;
                                  *f = *n;
                              } else {
                                  *f = std::visit(
                                      [](auto v) -> float {
                                          // The lambda is compiled for the string alternative too,
                                          // where the cast would not build. That case never runs,
                                          // as text was handled above.
                                          if constexpr (std::is_arithmetic_v<decltype(v)>)
                                              return static_cast<float>(v);
                                          return 0.0f;
                                      },
                                      value);
                              }
                              return true;
                          },
                          [&](bool* f) {
                              // Numbers are refused, so a bool field cannot be set through type
                              // "int" or "float"; it needs the words true or false, in any letter
                              // case.
                              if (!text) return false;
                              std::string_view t = Strings::TrimWhiteSpace(*text);
                              if (Strings::EqualsIgnoreCase(t, "true"))
                                  *f = true;
                              else if (Strings::EqualsIgnoreCase(t, "false"))
                                  *f = false;
                              else
                                  return false;
                              return true;
                          },
                          [&](std::vector<int32_t>* f) {
                              if (!text) return false;
                              // Collected in a local list so that a bad piece, as in "1,2,x",
                              // leaves the old list whole. Empty text is valid and empties the
                              // field.
                              std::vector<int32_t> list;
                              if (!text->empty()) {
                                  for (const auto& piece : Strings::Split(*text, ',')) {
                                      auto n = Strings::TryParseInt32(piece);
                                      if (!n) return false;
                                      list.push_back(*n);
                                  }
                              }
                              *f = std::move(list);
                              return true;
                          },
                      },
                      field);
}

}  // namespace

// The order of the reads is the order of the columns, so a new column has to be read at its own
// place or the later fields shift.
bool CRICPK::ReadData() {
    desc = ReadString();
    cpkName = ReadString();
    std::string sheets = ReadString();
    cueSheets.clear();
    if (!sheets.empty()) {
        std::vector<std::string> pieces = Strings::Split(sheets, ',');
        // Sized in advance, so the list keeps one entry per piece even after an error: "3,x,5"
        // gives 3, 0, 0, because reading stops at the bad piece. The row is still accepted and its
        // package still read.
        cueSheets.assign(pieces.size(), 0);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            auto n = Strings::TryParseInt32(Strings::TrimWhiteSpace(pieces[i]));
            if (!n) {
                DIDid::Error("CRICPK Excel Data Error, cannot parse cueSheets!");
                break;
            }
            cueSheets[i] = *n;
        }
    }
    package = ReadString();
    return true;
}

ExcelDataBase::FieldRef CRICPK::FindField(std::string_view name) {
    if (name == "desc") return &desc;
    if (name == "cpkName") return &cpkName;
    if (name == "cueSheets") return &cueSheets;
    if (name == "package") return &package;
    // Own names are tried first, then the base, which is how "id" is found.
    return ExcelDataBase::FindField(name);
}

bool CRICueSheet::ReadData() {
    // The call is needed for its effect on the cursor; without it cueSheet would receive this
    // column and the rest would shift by one.
    ReadString();  // a column the client does not use
    cueSheet = ReadString();
    acb = ReadString();
    awb = ReadString();
    package = ReadString();
    return true;
}

ExcelDataBase::FieldRef CRICueSheet::FindField(std::string_view name) {
    if (name == "cueSheet") return &cueSheet;
    if (name == "acb") return &acb;
    if (name == "awb") return &awb;
    if (name == "package") return &package;
    return ExcelDataBase::FindField(name);
}

}  // namespace ROZazuvi
