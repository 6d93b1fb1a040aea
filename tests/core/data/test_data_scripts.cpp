// Settings, string maps and localisation as scripts use them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/core/data/I18NManager.h"
#include "client/core/data/StringMap.h"
#include "engine/device/Prefs.h"
#include "script_support.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;
namespace fs = std::filesystem;

// Combines the script environment of CoreScriptTest with a reader for the settings files that the
// scripts write.
class DataScriptTest : public fishtest::CoreScriptTest {
protected:
    // Reads the file from disk, not from a settings object, so a test sees what a save has really
    // written.
    std::string settingsFile(const std::string& name) const {
        return fishtest::readFile(gameData() / "Data/Infos" / name);
    }
};

// Follows one settings file from creation through changes and a save to a second object that reads
// it back. A key set to nil reads as nil, like one that was never set.
TEST_F(DataScriptTest, ScriptsKeepSettingsOfTheirOwnFile) {
    EXPECT_EQ(run(R"(
        mine = LocalSettings.New("Data/Infos/Mine.xml")
        mine:Modify("volume", "3")
        mine:Modify("cleared", nil)
        return mine:Get("missing") == nil, mine:Get("cleared") == nil, mine:Get("volume")
    )"),
              "true,true,3");
    frames(2);  // the empty file that creation writes

    EXPECT_EQ(run(R"(
        mine:Modify("name", "a&b")
        mine:Remove("cleared")
        mine:Remove("never there")
        mine:Save()
    )"),
              "");
    // Writing takes place over the following frames, so the file can be compared only after
    // ticking.
    frames(2);
    // Keys keep the order in which they were set, the removed key leaves no element, and the
    // ampersand is escaped in the file. Reading it back below gives "a&b" again.
    EXPECT_EQ(settingsFile("Mine.xml"), "<root>\n<volume>3</volume>\n<name>a&amp;b</name>\n</root>\n");
    EXPECT_EQ(run(R"(
        local again = LocalSettings.New("Data/Infos/Mine.xml")
        return again:Get("volume"), again:Get("name"), again:Get("cleared")
    )"),
              "3,a&b,nil");
    EXPECT_EQ(cap.count(LogSeverity::Error), 0u);
}

// Save takes the values as they are at the call. The later change to "after" is absent from the
// file, which holds "before" once the first frame has passed. The callback follows one frame
// later, and the extra frames show that it runs a single time.
TEST_F(DataScriptTest, SaveCallsBackOneFrameAfterTheWrite) {
    run(R"(
        done = 0
        later = LocalSettings.New("Data/Infos/Later.xml")
        later:Modify("k", "before")
        later:Save(function() done = done + 1 end)
        later:Modify("k", "after")  -- goes into the next save
    )");
    EXPECT_EQ(run("return done"), "0");
    frames(1);
    EXPECT_EQ(settingsFile("Later.xml"), "<root>\n<k>before</k>\n</root>\n");
    EXPECT_EQ(run("return done"), "0");
    frames(1);
    EXPECT_EQ(run("return done"), "1");
    frames(3);
    EXPECT_EQ(run("return done"), "1");
}

// Goes through three kinds of failure: a value that cannot be stored, an error inside the callback
// and a path outside the data folder. The first raises an error in the script, while the other two
// end up in the log.
TEST_F(DataScriptTest, FailuresOfASaveReachTheScriptOrTheLog) {
    run(R"(
        bad = LocalSettings.New("Data/Infos/Bad.xml")
        bad:Modify("good", "1")
        bad:Save()
    )");
    frames(2);
    // Remembers the good content, so the check after the refused save can show that the file was
    // left as it was.
    const std::string before = settingsFile("Bad.xml");

    // A value the file cannot hold is refused at the call, and nothing is written.
    EXPECT_EQ(run(R"(bad:Modify("v", "<b>") bad:Save())").rfind("error: ", 0), 0u);
    frames(3);
    EXPECT_EQ(settingsFile("Bad.xml"), before);

    // A failing completion function is logged with its Lua stack; the frames go on.
    run(R"(bad:Remove("v") bad:Save(function() error("callback failed") end))");
    frames(3);
    EXPECT_EQ(cap.count(LogSeverity::Error, "callback failed"), 1u);
    EXPECT_EQ(cap.count(LogSeverity::Error, "stack traceback"), 1u);
    // The script environment still has to work after the callback error.
    EXPECT_EQ(run("return 1 + 1"), "2");

    // A file outside the game-data folder is refused: the settings stay in memory only.
    EXPECT_EQ(run(R"(
        local outside = LocalSettings.New("../outside.xml")
        outside:Modify("k", "v")
        outside:Save()
        return outside:Get("k")
    )"),
              "v");
    frames(3);
    // The path climbs one level above the game-data folder, so this is where the file would have
    // appeared.
    EXPECT_FALSE(fs::exists(dir.path / "data/outside.xml"));
    EXPECT_EQ(cap.count(LogSeverity::Error, "refused"), 2u);
}

TEST_F(DataScriptTest, TextStringsAreFormattedWithTheScriptsArguments) {
    // Drops maps that may already be loaded, so the GlobalText file written next is the one the
    // lookups read.
    StringMapManager::DestroyInstance();
    fishtest::writeFile(gameData() / "Config/GlobalText.txt",
                        "TIPS=Downloading {0}/{1} MB ({2:F1}%)\n"
                        "KINDS={0:D3}|{1}|{2}|{3}|{4}\n"
                        "ONE={0}\n"
                        "EIGHT={0}{1}{2}{3}{4}{5}{6}{7}\n"
                        "PLAIN=no arguments\n");
    struct Case {
        const char* call;
        const char* text;
    };
    // Placeholders follow .NET format rules: F1 turns 25.25 into 25.3, D3 pads 7 to 007, true
    // becomes True and nil becomes nothing. The number 2.0 prints as 2. A table whose __tostring
    // fails gives the word "table" and raises no error. A missing key gives an empty text, and
    // GetString returns the pattern unformatted.
    for (const Case& c : {
             Case{R"(GetTextString("TIPS", 3, 12, 25.25))", "Downloading 3/12 MB (25.3%)"},
             Case{R"(GetTextString("KINDS", 7, true, nil, "x", 2.0))", "007|True||x|2"},
             Case{R"(GetTextString("ONE", Vector3.New(1, 2, 3)) == tostring(Vector3.New(1, 2, 3)))", "true"},
             Case{R"(GetTextString("ONE", setmetatable({}, {__tostring = function() error("no") end})))",
                  "table"},
             Case{R"(GetTextString("EIGHT", 1, 2, 3, 4, 5, 6, 7, 8))", "12345678"},
             Case{R"(GetTextString("PLAIN"))", "no arguments"}, Case{R"(GetTextString("MISSING", 1))", ""},
             Case{R"(GetString("TIPS", StringMapType.GlobalText))", "Downloading {0}/{1} MB ({2:F1}%)"},
             Case{R"(GetString("TIPS"))", "Downloading {0}/{1} MB ({2:F1}%)"},
             Case{R"(GetString("TIPS", 7))", ""},  // no such map
         })
        EXPECT_EQ(run(std::string("local m = StringMapManager return m.") + c.call), c.text) << c.call;
    // Eight arguments are the limit, as the EIGHT row shows. A ninth raises a script error and is
    // not silently dropped.
    EXPECT_EQ(run(R"(return StringMapManager.GetTextString("EIGHT", 1, 2, 3, 4, 5, 6, 7, 8, 9))")
                  .rfind("error: ", 0),
              0u);
    StringMapManager::DestroyInstance();
}

TEST_F(DataScriptTest, LocalisationAnswersScripts) {
    I18NManager::DestroyInstance();
    // The stored language outlives the manager, so the key is removed to make the test start with
    // the default.
    engine::Prefs::DeleteKey(I18NManager::LanguageKey);
    // The translation file has to exist before Init, which loads it and reports success through
    // its callback.
    fishtest::writeFile(gameData() / "Localization/CN/Json/CodeTranslation.js", R"({"HELLO": "ni hao"})");
    EXPECT_EQ(run(R"(
        local m = I18NManager.Instance
        local loaded
        m:Init(function(ok) loaded = ok end)
        return loaded, m:GetText("HELLO"), m:GetText("NOPE"), m.CurrentLanguage == QKLanguage.CN,
            I18NManager.Enable, I18NManager.Languages, I18NManager.LocalizationFolder
    )"),
              "true,ni hao,NOPE,true,false,CN,Localization");
    // Enable can be read from scripts, but an assignment has to fail.
    EXPECT_EQ(run("I18NManager.Enable = true").rfind("error: ", 0), 0u);

    // A switch is stored for the next start; the current language stays.
    EXPECT_EQ(run(R"(
        local m, answers = I18NManager.GetInstance(), {}
        m:SwitchLang(QKLanguage.CN, function(differs) answers[#answers + 1] = tostring(differs) end)
        m:SwitchLang(5, function(differs) answers[#answers + 1] = tostring(differs) end)
        return table.concat(answers, " "), m.CurrentLanguage
    )"),
              "false true,0");
    // Switching to CN answered false, since it is already current. Switching to 5 answered true
    // and stored 5, while CurrentLanguage still reads 0. Reset removes the stored value.
    EXPECT_EQ(engine::Prefs::GetInt(I18NManager::LanguageKey, -1), 5);
    run("I18NManager.Instance:Reset()");
    EXPECT_FALSE(engine::Prefs::HasKey(I18NManager::LanguageKey));

    EXPECT_EQ(run("return I18NManager.Instance:GetUGUIFont()"), "nil");  // no built-in font here

    // A destroyed manager comes back fresh: the table is gone.
    EXPECT_EQ(run(R"(I18NManager.DestroyInstance() return I18NManager.Instance:GetText("HELLO"))"), "HELLO");
    I18NManager::DestroyInstance();
}

}  // namespace
}  // namespace ROZazuvi
