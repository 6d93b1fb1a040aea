#pragma once
// The client's configuration tables, one per ExcelDataType, read from "Config/<type>.txt" under the
// game-data folder or, when that file is missing, from the built-in text resource "Config/<type>".
//
//   ExcelManager::Instance().Init();   // game launch: loads every table
//   auto cpk = ExcelManager::Instance().GetData<CRICPK>(ExcelDataType::CRICPK, 1);
//
// Main thread only: every load reuses one line buffer.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/data/Excel.h"
#include "client/core/helpers/Singleton.h"

namespace ROZazuvi {

class ExcelManager : public Singleton<ExcelManager> {
public:
    static constexpr int kTypeCount = static_cast<int>(ExcelDataType::Count);

    // Loads every table not loaded yet; true.
    bool Init();
    bool IsLoaded() const { return mIsLoaded; }

    // The table of a type, loaded first when `create` is set; null (logged) for a type out of range.
    std::shared_ptr<Excel> GetExcel(ExcelDataType dataType, bool create = true);

    template <class T>
    std::shared_ptr<T> GetData(ExcelDataType dataType, int32_t id) {
        auto excel = GetExcel(dataType);
        return excel ? excel->GetData<T>(id) : nullptr;
    }
    template <class T>
    std::shared_ptr<T> GetData(ExcelDataType dataType, int32_t id, int sheetIndex) {
        auto excel = GetExcel(dataType);
        return excel ? excel->GetData<T>(id, sheetIndex) : nullptr;
    }
    template <class T>
    std::shared_ptr<T> GetData(ExcelDataType dataType, int32_t id, const std::string& sheetName) {
        auto excel = GetExcel(dataType);
        return excel ? excel->GetData<T>(id, sheetName) : nullptr;
    }

    std::shared_ptr<const ExcelRowDict> GetDataDic(ExcelDataType dataType, int sheetIndex = 0);
    std::shared_ptr<const ExcelRowDict> GetDataDic(ExcelDataType dataType, const std::string& sheetName);

    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> GetDataList(ExcelDataType dataType, int sheetIndex = 0) {
        auto excel = GetExcel(dataType);
        return excel ? excel->GetDataList<T>(sheetIndex) : std::nullopt;
    }
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> GetDataList(ExcelDataType dataType,
                                                               const std::string& sheetName) {
        auto excel = GetExcel(dataType);
        return excel ? excel->GetDataList<T>(sheetName) : std::nullopt;
    }
    template <class T>
    std::vector<std::vector<std::shared_ptr<T>>> GetDataLists(ExcelDataType dataType) {
        auto excel = GetExcel(dataType);
        return excel ? excel->GetDataLists<T>() : std::vector<std::vector<std::shared_ptr<T>>>{};
    }

    // Empties every table, loading the ones not loaded yet first; emptied tables stay empty.
    void Clear();

    // A new row of the table type's row class; null (logged) for a type without one.
    static std::shared_ptr<ExcelDataBase> CreateTypeData(ExcelDataType type);

private:
    bool LoadTxtData(ExcelDataType type);

    bool mIsLoaded = false;
    bool mIsAssets = false;
    std::array<std::shared_ptr<Excel>, kTypeCount> mExcelArr{};
    std::vector<std::string> lines;
};

}  // namespace ROZazuvi
