#include "client/core/data/ExcelUtils.h"

#include "client/core/data/ExcelManager.h"

namespace ROZazuvi {

namespace {

// Sheet 0 of the table, once; a table that cannot be read is asked again next time.
template <class T>
const std::vector<std::shared_ptr<T>>& cachedList(ExcelDataType type, std::vector<std::shared_ptr<T>>& cache,
                                                  bool& fetched) {
    if (!fetched) {
        if (auto list = ExcelManager::Instance().GetDataList<T>(type, 0)) {
            cache.clear();
            for (auto& row : *list)
                if (row) cache.push_back(std::move(row));
            fetched = true;
        }
    }
    return cache;
}

template <class T>
std::vector<std::shared_ptr<T>> byPackage(const std::vector<std::shared_ptr<T>>& rows,
                                          const std::string& package) {
    const std::string& wanted = package.empty() ? std::string(ExcelUtils::kMainPackage) : package;
    std::vector<std::shared_ptr<T>> out;
    for (const auto& row : rows)
        if (row->package == wanted) out.push_back(row);
    return out;
}

void clearIfLoaded(ExcelDataType type) {
    if (auto excel = ExcelManager::Instance().GetExcel(type, false)) excel->Clear();
}

}  // namespace

const std::vector<std::shared_ptr<CRICPK>>& ExcelUtils::GetCRICPKList() {
    return cachedList(ExcelDataType::CRICPK, msCRICPKList, msCRICPKListFetched);
}

std::vector<std::shared_ptr<CRICPK>> ExcelUtils::GetCRICPKListByPackage(const std::string& package) {
    return byPackage(GetCRICPKList(), package);
}

std::shared_ptr<CRICPK> ExcelUtils::GetCRICPKByID(int32_t id) {
    return ExcelManager::Instance().GetData<CRICPK>(ExcelDataType::CRICPK, id);
}

void ExcelUtils::ClearCRICPKExcel() {
    clearIfLoaded(ExcelDataType::CRICPK);
}

const std::vector<std::shared_ptr<CRICueSheet>>& ExcelUtils::GetCueSheetList() {
    return cachedList(ExcelDataType::CRICueSheet, msCueSheetList, msCueSheetListFetched);
}

std::vector<std::shared_ptr<CRICueSheet>> ExcelUtils::GetCueSheetListByPackage(const std::string& package) {
    return byPackage(GetCueSheetList(), package);
}

std::shared_ptr<CRICueSheet> ExcelUtils::GetCueSheetByID(int32_t id) {
    return ExcelManager::Instance().GetData<CRICueSheet>(ExcelDataType::CRICueSheet, id);
}

void ExcelUtils::ClearCueSheetExcel() {
    clearIfLoaded(ExcelDataType::CRICueSheet);
}

void ExcelUtils::ResetCache() {
    msCRICPKList.clear();
    msCRICPKListFetched = false;
    msCueSheetList.clear();
    msCueSheetListFetched = false;
}

}  // namespace ROZazuvi
