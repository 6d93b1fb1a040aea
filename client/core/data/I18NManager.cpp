#include "client/core/data/I18NManager.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "client/core/app/PackageDef.h"
#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/Utility.h"
#include "engine/core/Log.h"
#include "engine/device/Prefs.h"
#include "engine/render/BuiltinResources.h"

namespace ROZazuvi {

std::string LanguageName(QKLanguage language) {
    switch (language) {
        case QKLanguage::CN:
            return "CN";
    }
    return std::to_string(static_cast<int32_t>(language));
}

QKLanguage I18NManager::CurrentLanguage() {
    if (!mInitialized) {
        int stored = engine::Prefs::GetInt(LanguageKey, -1);
        mCurrLanguageType = stored == -1 ? DefaultLanguage : static_cast<QKLanguage>(stored);
        mInitialized = true;
    }
    return mCurrLanguageType;
}

std::string I18NManager::TranslationPath() {
    return std::string(LocalizationFolder) + "/" + LanguageName(CurrentLanguage()) +
           "/Json/CodeTranslation.js";
}

void I18NManager::Init(const std::function<void(bool)>& callback) {
    const std::string path = TranslationPath();
    bool loaded = false;
    std::string text;
    try {
        text = PackageDef::DebugEnabled ? Utility::LoadTextRes(FileUtils::TrimExtension(path))
                                        : FileUtils::ReadText(Utility::GameDataPath() + path);
    } catch (const std::exception& e) {
        engine::Debug::LogError(fmt::format("Read file {} failed: {}", path, e.what()));
        text.clear();
    }
    if (text.empty()) {
        engine::Debug::LogError("No file " + path);
    } else {
        engine::Debug::Log(fmt::format("Load file {} ok!", path));
        try {
            auto json = nlohmann::json::parse(text);
            if (!json.is_object()) throw std::invalid_argument("the translation table is not a JSON object");
            std::map<std::string, std::string> table;
            for (auto& [key, value] : json.items()) table[key] = value.get<std::string>();
            for (auto& [key, value] : table) mLangDic[key] = std::move(value);
            loaded = true;
        } catch (const std::exception& e) {
            engine::Debug::LogError(fmt::format("Parse file {} failed: {}", path, e.what()));
        }
    }
    if (callback) callback(loaded);
}

void I18NManager::SwitchLang(QKLanguage language, const std::function<void(bool)>& callback) {
    bool differs = language != CurrentLanguage();
    if (differs) engine::Prefs::SetInt(LanguageKey, static_cast<int>(language));
    if (callback) callback(differs);
}

void I18NManager::Reset() {
    mInitialized = false;
    engine::Prefs::DeleteKey(LanguageKey);
}

std::string I18NManager::GetText(const std::string& key) const {
    auto it = mLangDic.find(key);
    return it == mLangDic.end() ? key : it->second;
}

engine::Font* I18NManager::GetUGUIFont() {
    return engine::BuiltinResources::LoadFont("Fonts/RaVAVuve");
}

void I18NManager::OnRelease() {
    mInitialized = false;
    mLangDic.clear();
}

}  // namespace ROZazuvi
