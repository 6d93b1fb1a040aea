#pragma once
// Chooses the player's language, loads its translation table and answers text look-ups.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "client/core/helpers/Singleton.h"

namespace engine {
class Font;
}

namespace ROZazuvi {

enum class QKLanguage : int32_t { CN = 0 };

// The member name of a language ("CN"); the number for a value without a member.
std::string LanguageName(QKLanguage language);

class I18NManager : public Singleton<I18NManager> {
public:
    static inline bool Enable = false;
    static constexpr const char* Languages = "CN";
    static constexpr const char* LocalizationFolder = "Localization";
    static constexpr QKLanguage DefaultLanguage = QKLanguage::CN;
    static constexpr bool ForceDefault = false;
    static constexpr const char* LanguageKey = "Language";

    // Read once from the stored preference (missing or -1: CN), then remembered.
    QKLanguage CurrentLanguage();
    // "Localization/<language>/Json/CodeTranslation.js".
    std::string TranslationPath();
    // Loads the current language's table, then runs the callback with whether the table was loaded;
    // a missing, empty or unparsable file is logged and reported as false.
    void Init(const std::function<void(bool)>& callback);
    // Stores another language for the next start; calls back with whether it differed.
    void SwitchLang(QKLanguage language, const std::function<void(bool)>& callback);
    void Reset();
    std::string GetText(const std::string& key) const;
    // The built-in interface font "Fonts/RaVAVuve"; null when it is missing.
    engine::Font* GetUGUIFont();

protected:
    void OnRelease() override;

private:
    std::map<std::string, std::string> mLangDic;
    bool mInitialized = false;
    QKLanguage mCurrLanguageType = DefaultLanguage;
};

}  // namespace ROZazuvi
