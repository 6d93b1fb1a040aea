#pragma once
// Typed access to the audio tables for the audio controller. The two row lists are fetched from
// sheet 0 on first use and cached; clearing a table leaves the cached rows as they were.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/core/data/ExcelDataBase.h"

namespace ROZazuvi {

class ExcelUtils {
public:
    static const std::vector<std::shared_ptr<CRICPK>>& GetCRICPKList();
    // The cached rows of that package ("MainRes" when the argument is empty), in row order.
    static std::vector<std::shared_ptr<CRICPK>> GetCRICPKListByPackage(const std::string& package);
    static std::shared_ptr<CRICPK> GetCRICPKByID(int32_t id);
    // Empties the CRICPK table when it is loaded.
    static void ClearCRICPKExcel();

    static const std::vector<std::shared_ptr<CRICueSheet>>& GetCueSheetList();
    static std::vector<std::shared_ptr<CRICueSheet>> GetCueSheetListByPackage(const std::string& package);
    static std::shared_ptr<CRICueSheet> GetCueSheetByID(int32_t id);
    static void ClearCueSheetExcel();

    // Forgets both cached lists, so that the next use fetches them again (a fresh start, tests).
    static void ResetCache();

    static constexpr const char* kMainPackage = "MainRes";

private:
    static inline std::vector<std::shared_ptr<CRICPK>> msCRICPKList;
    static inline bool msCRICPKListFetched = false;
    static inline std::vector<std::shared_ptr<CRICueSheet>> msCueSheetList;
    static inline bool msCueSheetListFetched = false;
};

}  // namespace ROZazuvi
