#include "client/core/data/ExcelManager.h"

#include <exception>

#include "client/core/data/LineReader.h"
#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "engine/render/BuiltinResources.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

namespace Strings = RAZoro::Orbit::Tools::Strings;

namespace {
std::string whatOf(const std::exception_ptr& ex) {
    try {
        std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace

bool ExcelManager::Init() {
    mIsAssets = false;
    if (!mIsLoaded) {
        for (int t = 0; t < kTypeCount; ++t) LoadTxtData(static_cast<ExcelDataType>(t));
        mIsLoaded = true;
    }
    return true;
}

std::shared_ptr<Excel> ExcelManager::GetExcel(ExcelDataType dataType, bool create) {
    int t = static_cast<int>(dataType);
    if (t < 0 || t >= kTypeCount) {
        DIDid::Error(Strings::Format("ExcelManager, cannot find dataType : {0}", ToString(dataType)));
        return nullptr;
    }
    if (!mExcelArr[t] && create) LoadTxtData(dataType);
    return mExcelArr[t];
}

std::shared_ptr<const ExcelRowDict> ExcelManager::GetDataDic(ExcelDataType dataType, int sheetIndex) {
    auto excel = GetExcel(dataType);
    return excel ? excel->GetDataDic(sheetIndex) : nullptr;
}

std::shared_ptr<const ExcelRowDict> ExcelManager::GetDataDic(ExcelDataType dataType,
                                                             const std::string& sheetName) {
    auto excel = GetExcel(dataType);
    return excel ? excel->GetDataDic(sheetName) : nullptr;
}

void ExcelManager::Clear() {
    for (int t = 0; t < kTypeCount; ++t)
        if (auto excel = GetExcel(static_cast<ExcelDataType>(t))) excel->Clear();
}

std::shared_ptr<ExcelDataBase> ExcelManager::CreateTypeData(ExcelDataType type) {
    switch (type) {
        case ExcelDataType::CRICPK:
            return std::make_shared<CRICPK>();
        case ExcelDataType::CRICueSheet:
            return std::make_shared<CRICueSheet>();
        default:
            break;
    }
    DIDid::Error(Strings::Format("ExcelManager, CreateTypeData Error, type : {0}", ToString(type)));
    return nullptr;
}

bool ExcelManager::LoadTxtData(ExcelDataType type) {
    const int t = static_cast<int>(type);
    if (mExcelArr[t]) return true;
    lines.clear();
    const std::string name = "Config/" + ToString(type);
    try {
        const std::string file = Utility::GameDataPath() + "/" + name + FileUtils::TXTExt;
        if (FileUtils::IsFilePath(file)) {
            LineReader::ReadLines(FileUtils::ReadText(file), lines);
        } else if (auto text = engine::BuiltinResources::LoadText(name)) {
            LineReader::ReadLines(FileUtils::DecodeText(*text), lines);
        } else {
            DIDid::Error("ExcelManager, LoadTxtData Error, cannot load excel file : " + name);
        }
    } catch (...) {
        DIDid::Exception(Strings::Format("ExcelManager, Load Error : type: {0}\n{1}", ToString(type),
                                         whatOf(std::current_exception())));
        return false;
    }
    auto excel = std::make_shared<Excel>(type);
    try {
        excel->Parse(lines);
    } catch (...) {
        DIDid::Error(Strings::Format("ExcelManager, Parse Excel error : type: {0}\n{1}", ToString(type),
                                     whatOf(std::current_exception())));
        return false;
    }
    mExcelArr[t] = std::move(excel);
    return true;
}

}  // namespace ROZazuvi
