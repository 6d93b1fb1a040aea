#include <gtest/gtest.h>

#include <optional>

#include "client/core/app/PackageDef.h"
#include "client/core/data/I18NManager.h"
#include "client/core/helpers/Utility.h"
#include "engine/core/Log.h"
#include "engine/device/Prefs.h"
#include "engine/render/BuiltinResources.h"
#include "test_files_support.h"

namespace ROZazuvi {
namespace {

using fishtest::ScratchDir;
using fishtest::writeFile;
namespace fs = std::filesystem;

const char* kTable = "Localization/CN/Json/CodeTranslation.js";

class I18NTest : public ::testing::Test {
protected:
    ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    I18NManager& i18n() { return I18NManager::Instance(); }
    fs::path tableFile() const { return fs::path(Utility::GameDataPath()) / kTable; }

    // Runs Init and returns what its callback reported (nullopt: it never ran).
    std::optional<bool> init() {
        std::optional<bool> reported;
        i18n().Init([&](bool ok) { reported = ok; });
        return reported;
    }

    void SetUp() override { I18NManager::DestroyInstance(); }
    void TearDown() override {
        I18NManager::DestroyInstance();
        PackageDef::DebugEnabled = false;
        engine::BuiltinResources::reset();
    }
};

TEST_F(I18NTest, MissingOrUnsetLanguageGivesChineseAndIsRemembered) {
    for (std::optional<int> stored : {std::optional<int>{}, std::optional<int>{-1}}) {
        I18NManager::DestroyInstance();
        engine::Prefs::DeleteKey("Language");
        if (stored) engine::Prefs::SetInt("Language", *stored);
        EXPECT_EQ(i18n().CurrentLanguage(), QKLanguage::CN);
        engine::Prefs::SetInt("Language", 7);  // read once: later changes are not seen
        EXPECT_EQ(i18n().CurrentLanguage(), QKLanguage::CN);
        EXPECT_EQ(i18n().TranslationPath(), kTable);
    }
    EXPECT_EQ(LanguageName(QKLanguage::CN), "CN");
    EXPECT_EQ(LanguageName(static_cast<QKLanguage>(7)), "7");
}

TEST_F(I18NTest, MissingOrEmptyTableIsLoggedAndReportedThroughTheCallback) {
    for (bool empty : {false, true}) {
        if (empty) writeFile(tableFile(), "");
        engine::LogCapture log;
        EXPECT_EQ(init(), std::optional<bool>(false));
        EXPECT_EQ(log.count(engine::LogSeverity::Error, std::string("No file ") + kTable), 1u);
        EXPECT_EQ(i18n().GetText("title"), "title");
        i18n().Init(nullptr);  // no callback: no harm
    }
}

TEST_F(I18NTest, LoadsTheTableFromTheGameDataFolder) {
    writeFile(tableFile(), "\xEF\xBB\xBF{\"title\": \"\xE6\xA0\x87\xE9\xA2\x98\", \"ok\": \"OK\"}");
    engine::LogCapture log;
    EXPECT_EQ(init(), std::optional<bool>(true));
    EXPECT_EQ(log.count(engine::LogSeverity::Plain, std::string("Load file ") + kTable + " ok!"), 1u);
    EXPECT_EQ(i18n().GetText("title"), "\xE6\xA0\x87\xE9\xA2\x98");
    EXPECT_EQ(i18n().GetText("ok"), "OK");
    EXPECT_EQ(i18n().GetText("absent"), "absent");

    // An unparsable file keeps what was loaded, is logged with its path, and still calls back.
    for (const char* bad : {"{\"title\": ", "[\"not\", \"an object\"]", "{\"n\": 5}"}) {
        writeFile(tableFile(), bad);
        log.clear();
        EXPECT_EQ(init(), std::optional<bool>(false)) << bad;
        EXPECT_EQ(log.count(engine::LogSeverity::Error, kTable), 1u) << bad;
        EXPECT_EQ(i18n().GetText("title"), "\xE6\xA0\x87\xE9\xA2\x98");
    }

    I18NManager::DestroyInstance();  // releasing drops the table
    EXPECT_EQ(i18n().GetText("title"), "title");
}

TEST_F(I18NTest, DebugBuildsReadTheBuiltInResource) {
    PackageDef::DebugEnabled = true;
    writeFile(tableFile(), "{\"k\": \"from game data\"}");
    engine::BuiltinResources::addText("Localization/CN/Json/CodeTranslation", "{\"k\": \"built in\"}");
    EXPECT_EQ(init(), std::optional<bool>(true));
    EXPECT_EQ(i18n().GetText("k"), "built in");
}

TEST_F(I18NTest, SwitchingStoresForTheNextStartOnly) {
    std::optional<bool> differed;
    i18n().SwitchLang(QKLanguage::CN, [&](bool d) { differed = d; });
    EXPECT_EQ(differed, std::optional<bool>(false));
    EXPECT_FALSE(engine::Prefs::HasKey("Language"));

    const auto other = static_cast<QKLanguage>(1);
    i18n().SwitchLang(other, [&](bool d) { differed = d; });
    EXPECT_EQ(differed, std::optional<bool>(true));
    EXPECT_EQ(engine::Prefs::GetInt("Language"), 1);
    EXPECT_EQ(i18n().CurrentLanguage(), QKLanguage::CN);

    i18n().Reset();
    EXPECT_FALSE(engine::Prefs::HasKey("Language"));
    engine::Prefs::SetInt("Language", 1);
    EXPECT_EQ(i18n().CurrentLanguage(), other);  // read again after Reset
}

TEST_F(I18NTest, InterfaceFontIsABuiltInResource) {
    EXPECT_EQ(i18n().GetUGUIFont(), nullptr);
    writeFile(dir.path / "content/Resources/Fonts/RaVAVuve.ttf", "font");
    engine::Font* font = i18n().GetUGUIFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name(), "RaVAVuve");
    EXPECT_EQ(i18n().GetUGUIFont(), font);
}

}  // namespace
}  // namespace ROZazuvi
