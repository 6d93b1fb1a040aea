#include "client/core/data/ExcelSheet.h"

#include <algorithm>

#include "client/core/data/ExcelManager.h"
#include "client/core/log/DIDid.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

bool ExcelRowDict::Add(int32_t id, Row row) {
    if (!mIndex.emplace(id, mRows.size()).second) return false;
    mRows.emplace_back(id, std::move(row));
    return true;
}

ExcelRowDict::Row ExcelRowDict::Get(int32_t id) const {
    auto it = mIndex.find(id);
    return it == mIndex.end() ? nullptr : mRows[it->second].second;
}

void ExcelRowDict::Clear() {
    mRows.clear();
    mIndex.clear();
}

void ExcelSheet::LoadLine(std::vector<std::string> cells) {
    if (std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); })) return;
    std::shared_ptr<ExcelDataBase> row = ExcelManager::CreateTypeData(mType);
    if (!row) return;
    row->SetCells(std::move(cells));
    row->id = row->ReadInt();
    if (!row->ReadData()) return;
    if (row->id < 0) return;
    if (!DataDict.Add(row->id, row))
        DIDid::Error(RAZoro::Orbit::Tools::Strings::Format(
            "ExcelSheet, LoadLine Error, {0} already contains key : {1}", ToString(mType), row->id));
}

}  // namespace ROZazuvi
