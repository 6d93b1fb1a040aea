/*
 * Checks the path from exported text tables to typed rows: splitting into lines, finding sheets,
 * reading cells, looking rows up and caching lists. Tests write table files into a scratch folder,
 * ask ExcelManager or ExcelUtils for data and compare rows and logged errors, since many faults
 * are logged and not thrown. Lookups load a table on demand, so Init is called only where loading
 * everything matters. Manager and cache are global and are reset around each test. The line
 * splitter is tested on its own at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/data/ExcelManager.h"
#include "client/core/data/ExcelUtils.h"
#include "client/core/data/LineReader.h"
#include "engine/core/Log.h"
#include "test_files_support.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;

// A CRICPK table as the spreadsheet export writes it: a title line before the first sheet, three
// header lines per sheet, TAB-separated cells.
const char* const kCpkTable =
    "exported from audio.xlsx\n"
    "99\tnot a row\tx.cpk\t\tMainRes\n"
    "<Main>\n"
    "id\tdesc\tcpkName\tcueSheets\tpackage\n"
    "int\tstring\tstring\tint[]\tstring\n"
    "\tdescription\tarchive\tcue sheet ids\tpackage\n"
    "1\tMain sounds\tmain.cpk\t1, 2 ,3\tMainRes\r\n"
    "2\tHall sounds\thall.cpk\t4\tHall\r\n"
    "\n"
    "3\tAfter a blank line\tlate.cpk\tnull\tnull\n"
    "<Extra>\n"
    "id\tdesc\tcpkName\tcueSheets\tpackage\n"
    "int\tstring\tstring\tint[]\tstring\n"
    "\n"
    "\tdescription\tarchive\tcue sheet ids\tpackage\n";

// The second column holds "not read" so that a reader which fails to skip it would put that text
// into cueSheet.
const char* const kCueTable =
    "<CueSheets>\n"
    "id\tnote\tcueSheet\tacb\tawb\tpackage\n"
    "h\th\th\th\th\th\n"
    "h\th\th\th\th\th\n"
    "7\tnot read\tBGM\tbgm.acb\tnull\tMainRes\n"
    "8\tnot read\tHallFx\thall.acb\thall.awb\tHall\n";

// One sheet named S with its three header lines. Tests append data rows directly, and repeating
// the string yields a second sheet of the same name.
const std::string kHeader = "<S>\nh\nh\nh\n";

// The scratch folder is declared before the player that runs in it, so it is created first and
// removed last. The log capture starts before the constructor body.
class ExcelTest : public ::testing::Test {
protected:
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture cap;

    ExcelTest() { reset(); }
    ~ExcelTest() override { reset(); }
    // Both have to be cleared: ExcelUtils keeps its own lists, which survive a clear of the
    // manager's tables and would otherwise carry rows into the next test.
    static void reset() {
        ExcelManager::DestroyInstance();
        ExcelUtils::ResetCache();
    }
    // Puts a table where downloaded game data lies. It must be written before the first lookup of
    // that type, because a loaded table is kept.
    void writeTable(const std::string& type, const std::string& text) {
        fishtest::writeFile(dir.path / "data/zevizorerazad/Config" / (type + ".txt"), text);
    }
    // Puts a table among the built-in resources, which are used when the game-data folder has
    // none.
    void writeBuiltin(const std::string& type, const std::string& text) {
        fishtest::writeFile(dir.path / "content/Resources/Config" / (type + ".txt"), text);
    }
    // Counts logged errors containing the fragment; without one it counts every error so far in
    // the test.
    std::size_t errors(std::string_view fragment = {}) const {
        return cap.count(LogSeverity::Error, fragment);
    }
    // Fetches the instance at each call, so no reference to a destroyed manager is kept.
    static ExcelManager& excel() { return ExcelManager::Instance(); }
};

TEST_F(ExcelTest, ReadsSheetsAfterTheirHeadersAndKeepsRowsAfterBlankLines) {
    writeTable("CRICPK", kCpkTable);
    writeTable("CRICueSheet", kCueTable);
    ASSERT_TRUE(excel().Init());
    EXPECT_TRUE(excel().IsLoaded());
    auto table = excel().GetExcel(ExcelDataType::CRICPK);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->SheetCount(), 2);
    EXPECT_EQ(table->GetSheetName(0), "Main");
    EXPECT_EQ(table->GetSheetName(1), "Extra");

    // Three rows come from Main. The line with id 99 stands before any sheet and is ignored, and
    // the blank line between rows 2 and 3 neither ends the sheet nor adds a row.
    auto rows = excel().GetDataList<CRICPK>(ExcelDataType::CRICPK);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0]->id, 1);
    EXPECT_EQ((*rows)[0]->desc, "Main sounds");
    EXPECT_EQ((*rows)[0]->cpkName, "main.cpk");
    // Spaces around the numbers do not matter: "1, 2 ,3" reads as three ids.
    EXPECT_EQ((*rows)[0]->cueSheets, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ((*rows)[0]->package, "MainRes");
    EXPECT_EQ((*rows)[1]->package, "Hall");  // CRLF line ends read like LF ones
    EXPECT_EQ((*rows)[2]->desc, "After a blank line");
    EXPECT_TRUE((*rows)[2]->cueSheets.empty());  // "null" is empty
    EXPECT_EQ((*rows)[2]->package, "");

    EXPECT_EQ(excel().GetData<CRICPK>(ExcelDataType::CRICPK, 99), nullptr);  // before the first sheet
    auto extra = excel().GetDataList<CRICPK>(ExcelDataType::CRICPK, "Extra");
    ASSERT_TRUE(extra);
    EXPECT_TRUE(extra->empty());  // three header lines only; the blank line does not count
    EXPECT_EQ(errors(), 0u);
}

// The table has six lines but gives two rows. The first 5 is kept and the second reported. The id
// -1 is dropped, "abc" reads as 0, the line of tabs is no row, and "null" also reads as 0 and so
// collides with the row before it.
TEST_F(ExcelTest, RowIdRules) {
    writeTable("CRICPK", kHeader +
                             "5\tfirst\ta.cpk\t\tMainRes\n"
                             "5\tsecond\tb.cpk\t\tMainRes\n"
                             "-1\tdropped\tc.cpk\t\tMainRes\n"
                             "abc\tid zero\td.cpk\t\tMainRes\n"
                             "\t\t\t\t\n"
                             "null\tnull id\te.cpk\t\tMainRes\n");
    auto dict = excel().GetDataDic(ExcelDataType::CRICPK);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->Count(), 2u);  // 5 and 0; the all-empty line is no row
    auto five = excel().GetData<CRICPK>(ExcelDataType::CRICPK, 5);
    ASSERT_TRUE(five);
    // For a repeated id the row that came first is kept, and the later one does not overwrite it.
    EXPECT_EQ(five->desc, "first");
    auto zero = excel().GetData<CRICPK>(ExcelDataType::CRICPK, 0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->desc, "id zero");
    EXPECT_FALSE(dict->ContainsKey(-1));

    // The second 5 and the second 0 are reported; the -1 row goes without a word.
    EXPECT_EQ(errors(), 2u);
    // Pins the complete log text, including its line breaks, so a change in the format shows up
    // here.
    EXPECT_EQ(errors("Error: \n[QK]ExcelSheet, LoadLine Error, CRICPK already contains key : 5\r\n"), 1u);
    EXPECT_EQ(errors("ExcelSheet, LoadLine Error, CRICPK already contains key : 0"), 1u);
}

TEST_F(ExcelTest, CueSheetRowsSkipTheirSecondCell) {
    writeTable("CRICueSheet", kCueTable);
    // No Init has been called; the lookup loads the table by itself.
    auto bgm = excel().GetData<CRICueSheet>(ExcelDataType::CRICueSheet, 7);
    ASSERT_TRUE(bgm);
    EXPECT_EQ(bgm->cueSheet, "BGM");
    EXPECT_EQ(bgm->acb, "bgm.acb");
    // The cell holds the word "null", which a string column reads as empty.
    EXPECT_EQ(bgm->awb, "");
    EXPECT_EQ(bgm->package, "MainRes");
}

TEST_F(ExcelTest, ShortRowsAndBadCueSheetListsAreLogged) {
    writeTable("CRICPK", kHeader +
                             "3\tshort\n"
                             "4\tbad list\tx.cpk\t1,x,3\tMainRes\n");
    auto shortRow = excel().GetData<CRICPK>(ExcelDataType::CRICPK, 3);
    ASSERT_TRUE(shortRow);
    EXPECT_EQ(shortRow->desc, "short");
    EXPECT_EQ(shortRow->cpkName, "");
    // The same message, with index 2, is logged three times. A read past the end therefore does
    // not move the position on, and each of the three missing columns reports the same place.
    EXPECT_EQ(errors("ExcelData, Load Error, CRICPK, id: 3, Excel load error , index: 2, mData.Length: 2, "
                     "mData: 2 : [3, short]"),
              3u);  // cpkName, cueSheets and package are all missing

    auto bad = excel().GetData<CRICPK>(ExcelDataType::CRICPK, 4);
    ASSERT_TRUE(bad);
    // The list gets its full length of three from the separators, and parsing stops at "x". The 3
    // behind it is not read, so both remaining places stay 0, while the next column is still read
    // normally.
    EXPECT_EQ(bad->cueSheets, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(bad->package, "MainRes");
    EXPECT_EQ(errors("CRICPK Excel Data Error, cannot parse cueSheets!"), 1u);
}

// Each read takes the next of the eight cells. A float that is "null" or not a number gives -1,
// whereas a bad int gives 0, and so does a negative number read as unsigned. None of these is
// logged. The ninth read has no cell left, returns an empty string and logs one error.
TEST_F(ExcelTest, CellReaders) {
    ExcelDataBase row;
    row.SetCells({"2.5", "null", "abc", "-3", "x", "7", "-7", "null"});
    EXPECT_EQ(row.ReadFloat(), 2.5f);
    EXPECT_EQ(row.ReadFloat(), -1.0f);
    EXPECT_EQ(row.ReadFloat(), -1.0f);
    EXPECT_EQ(row.ReadInt(), -3);
    EXPECT_EQ(row.ReadInt(), 0);
    EXPECT_EQ(row.ReadUInt(), 7u);
    EXPECT_EQ(row.ReadUInt(), 0u);
    EXPECT_EQ(row.ReadString(), "");
    EXPECT_EQ(errors(), 0u);
    EXPECT_EQ(row.ReadString(), "");  // past the last cell
    EXPECT_EQ(errors("index: 8, mData.Length: 8"), 1u);
}

TEST_F(ExcelTest, TablesFallBackToBuiltinResourcesAndMissingOnesAreEmpty) {
    writeBuiltin("CRICueSheet", kCueTable);
    // Init succeeds although the CRICPK table is found nowhere; the gap is logged and an empty
    // table takes its place.
    ASSERT_TRUE(excel().Init());
    EXPECT_TRUE(excel().GetData<CRICueSheet>(ExcelDataType::CRICueSheet, 8));

    EXPECT_EQ(errors("ExcelManager, LoadTxtData Error, cannot load excel file : Config/CRICPK"), 1u);
    auto cpk = excel().GetExcel(ExcelDataType::CRICPK, false);
    ASSERT_TRUE(cpk);
    EXPECT_EQ(cpk->SheetCount(), 0);
    EXPECT_EQ(excel().GetData<CRICPK>(ExcelDataType::CRICPK, 1), nullptr);
    // A list needs a sheet, so asking for the default first one returns null and logs the invalid
    // index 0. The lookup by id above searches all sheets and finds none without logging, which is
    // why the error count below is one.
    EXPECT_FALSE(excel().GetDataList<CRICPK>(ExcelDataType::CRICPK));
    EXPECT_EQ(errors("Excel, GetSheet Error, sheetIndex invalid : 0"), 1u);
    EXPECT_EQ(errors("cannot load excel file"), 1u);  // loaded once, not again on each lookup
}

TEST_F(ExcelTest, AGameDataFileWinsOverTheBuiltinOneAndUtf16ExportsRead) {
    writeBuiltin("CRICPK", kHeader + "1\tbuilt in\tb.cpk\t\tMainRes\n");
    std::string utf16 = "\xFF\xFE";
    // Builds little-endian UTF-16 after its byte order mark by putting a zero byte behind each
    // character. That works because the text is plain ASCII.
    for (char c : kHeader + "1\tdownloaded\td.cpk\t\tMainRes\n") utf16 += std::string{c, '\0'};
    writeTable("CRICPK", utf16);
    auto row = excel().GetData<CRICPK>(ExcelDataType::CRICPK, 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->desc, "downloaded");
}

// The second header opens another sheet named S. The whole table is then rejected, so even the
// valid row in the first sheet cannot be reached.
TEST_F(ExcelTest, ARepeatedSheetNameFailsTheTable) {
    writeTable("CRICPK", kHeader + "1\ta\tb\t\tMainRes\n" + kHeader);
    EXPECT_EQ(excel().GetExcel(ExcelDataType::CRICPK), nullptr);
    EXPECT_EQ(errors("ExcelManager, Parse Excel error : type: CRICPK\n"), 1u);
    // Asking again still gives null; the rejected table does not turn up half filled.
    EXPECT_EQ(excel().GetExcel(ExcelDataType::CRICPK, false), nullptr);
}

// The id 1 occurs in both sheets. Without a sheet the first match wins, while an index or a name
// selects one sheet. Ids need to be unique within a sheet, not across the table.
TEST_F(ExcelTest, LookupsBySheetAndRowType) {
    writeTable("CRICPK", kHeader + "1\tfirst sheet\ta\t\tMainRes\n" + "<Second>\nh\nh\nh\n" +
                             "1\tsecond sheet\tb\t\tMainRes\n" + "2\tonly here\tc\t\tMainRes\n");
    const auto type = ExcelDataType::CRICPK;
    EXPECT_EQ(excel().GetData<CRICPK>(type, 2)->desc, "only here");  // searches the sheets in order
    EXPECT_EQ(excel().GetData<CRICPK>(type, 1)->desc, "first sheet");
    EXPECT_EQ(excel().GetData<CRICPK>(type, 1, 1)->desc, "second sheet");
    EXPECT_EQ(excel().GetData<CRICPK>(type, 1, std::string("Second"))->desc, "second sheet");
    // Row 2 exists, but in the second sheet, so a search limited to sheet 0 finds nothing.
    EXPECT_EQ(excel().GetData<CRICPK>(type, 2, 0), nullptr);
    EXPECT_EQ(excel().GetData<CRICueSheet>(type, 1), nullptr);  // not of that row type

    auto mixed = excel().GetDataList<CRICueSheet>(type, 1);
    ASSERT_TRUE(mixed);
    // Rows of another type are kept as null entries, so the list is as long as the sheet. Callers
    // that ask with the wrong type have to expect null inside a list that is itself not null.
    EXPECT_EQ(*mixed, (std::vector<std::shared_ptr<CRICueSheet>>{nullptr, nullptr}));
    auto lists = excel().GetDataLists<CRICPK>(type);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].size(), 1u);
    EXPECT_EQ(lists[1].size(), 2u);
    EXPECT_EQ(excel().GetDataDic(type, "Second")->Count(), 2u);
    EXPECT_EQ(errors(), 0u);

    EXPECT_EQ(excel().GetDataDic(type, "Nope"), nullptr);  // silently
    EXPECT_EQ(errors(), 0u);
    // An empty name is logged, unlike the unknown name just above, and an index behind the last
    // sheet is logged as well.
    EXPECT_EQ(excel().GetDataDic(type, std::string()), nullptr);
    EXPECT_EQ(excel().GetDataDic(type, 2), nullptr);
    EXPECT_EQ(excel().GetExcel(type)->GetSheetName(-1), std::nullopt);
    EXPECT_EQ(excel().GetExcel(ExcelDataType::Invalid), nullptr);
    // The value 5 has no name in the enum, so the message further down prints the number.
    EXPECT_EQ(excel().GetExcel(static_cast<ExcelDataType>(5)), nullptr);
    EXPECT_EQ(errors("Excel, GetSheet Error, sheetName is empty."), 1u);
    EXPECT_EQ(errors("Excel, GetSheet Error, sheetIndex invalid : 2"), 1u);
    EXPECT_EQ(errors("Excel, GetSheetName Error, sheetIndex invalid : -1"), 1u);
    EXPECT_EQ(errors("ExcelManager, cannot find dataType : Invalid"), 1u);
    EXPECT_EQ(errors("ExcelManager, cannot find dataType : 5"), 1u);
}

// Only CRICPK has been loaded when Clear runs. CRICueSheet still comes back empty afterwards,
// although its file is on disk, so a cleared table is not loaded again by a later lookup.
TEST_F(ExcelTest, ClearLoadsWhatIsMissingThenEmptiesEverything) {
    writeTable("CRICPK", kCpkTable);
    writeTable("CRICueSheet", kCueTable);
    auto kept = excel().GetData<CRICPK>(ExcelDataType::CRICPK, 1);
    excel().Clear();
    EXPECT_EQ(excel().GetData<CRICPK>(ExcelDataType::CRICPK, 1), nullptr);
    EXPECT_EQ(excel().GetData<CRICueSheet>(ExcelDataType::CRICueSheet, 7), nullptr);
    EXPECT_EQ(excel().GetExcel(ExcelDataType::CRICueSheet)->SheetCount(), 0);
    // The shared pointer keeps the row alive after the table has let go of it.
    ASSERT_TRUE(kept);  // rows handed out stay valid
    EXPECT_EQ(kept->desc, "Main sounds");
}

TEST_F(ExcelTest, UtilsListRowsByPackageAndKeepTheirCacheAfterAClear) {
    writeTable("CRICPK", kCpkTable);
    writeTable("CRICueSheet", kCueTable);
    // Reduces rows of either type to their ids, so whole lists can be compared in one line.
    auto ids = [](const auto& rows) {
        std::vector<int32_t> out;
        for (const auto& r : rows) out.push_back(r->id);
        return out;
    };
    EXPECT_EQ(ids(ExcelUtils::GetCRICPKList()), (std::vector<int32_t>{1, 2, 3}));
    // An empty package name stands for MainRes, so row 1 is returned. Row 3, whose own package
    // cell is empty, is not in the list.
    EXPECT_EQ(ids(ExcelUtils::GetCRICPKListByPackage("")), (std::vector<int32_t>{1}));
    EXPECT_EQ(ids(ExcelUtils::GetCRICPKListByPackage("Hall")), (std::vector<int32_t>{2}));
    EXPECT_EQ(ids(ExcelUtils::GetCueSheetListByPackage("")), (std::vector<int32_t>{7}));
    EXPECT_EQ(ExcelUtils::GetCueSheetByID(8)->acb, "hall.acb");

    ExcelUtils::ClearCRICPKExcel();
    ExcelUtils::ClearCueSheetExcel();
    // The lookup by id goes to the cleared table and finds nothing, while the lists below still
    // come from the cache in ExcelUtils. After a clear the two can therefore disagree.
    EXPECT_EQ(ExcelUtils::GetCRICPKByID(1), nullptr);
    EXPECT_EQ(ids(ExcelUtils::GetCRICPKList()), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(ids(ExcelUtils::GetCueSheetList()), (std::vector<int32_t>{7, 8}));
}

// The type name is matched without regard to case and checked against the field. A number may go
// into a string field, as "1.5" does in package, but a float is refused for the int field id. An
// unknown type, an empty type and an unknown field return false too.
TEST_F(ExcelTest, SetFieldByNameAndType) {
    struct Case {
        const char* field;
        const char* type;
        const char* value;
        bool ok;
    };
    // One row takes all the cases in order, so a later case can overwrite an earlier one: id is
    // first 12 and then 0.
    CRICPK row;
    const Case cases[] = {
        {"desc", "string", "hello", true}, {"cpkName", "STRING", "null", true}, {"id", "Int", "12", true},
        {"package", "float", "1.5", true}, {"cueSheets", "int[]", "4,5", true}, {"id", "int", "oops", true},
        {"id", "float", "2.5", false},     {"id", "long", "x", false},          {"desc", "", "v", false},
        {"nope", "string", "v", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(row.SetField(c.field, c.type, c.value), c.ok) << c.field << " " << c.type;
    EXPECT_EQ(row.desc, "hello");
    EXPECT_EQ(row.cpkName, "");
    EXPECT_EQ(row.package, "1.5");
    EXPECT_EQ(row.cueSheets, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(row.id, 0);  // "oops" parsed as int gives 0; the failed ones left it alone
    EXPECT_EQ(errors("ExcelData, SetField Error : fieldName: desc, fieldValue: v, fieldType is empty !"), 1u);
    EXPECT_EQ(errors("ExcelData, SetField Error : cannot find field nope in class CRICPK"), 1u);
}

// Loads the demo tables from the source tree, so it is skipped when the environment variable with
// their location is not set.
TEST_F(ExcelTest, DemoTablesLoadCleanly) {
    const char* source = std::getenv("FISH_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "FISH_SOURCE_DIR is not set";
    for (const char* type : {"CRICPK", "CRICueSheet"})
        writeTable(type, fishtest::readFile(fishtest::fs::path(source) / "demo/config/Config" /
                                            (std::string(type) + ".txt")));
    ASSERT_TRUE(excel().Init());
    EXPECT_EQ(ExcelUtils::GetCRICPKListByPackage("").size(), 2u);
    EXPECT_EQ(ExcelUtils::GetCRICPKListByPackage("HallDragon").size(), 1u);
    auto boss = ExcelUtils::GetCueSheetByID(4);
    ASSERT_TRUE(boss);
    EXPECT_EQ(boss->cueSheet, "BossFish_Dragon");
    // Checks the link between the two tables: each cue sheet id listed in a CRICPK row must exist
    // as a row in CRICueSheet.
    for (const auto& cpk : ExcelUtils::GetCRICPKList())
        for (int32_t sheet : cpk->cueSheets) EXPECT_TRUE(ExcelUtils::GetCueSheetByID(sheet)) << sheet;
    EXPECT_EQ(errors(), 0u);
}

// One input text with the lines expected from it. With skipEmpty set, empty lines are left out of
// the result.
struct LineCase {
    const char* text;
    bool skipEmpty;
    std::vector<std::string> lines;
};
// GoogleTest finds this overload by argument type and uses it to name a case in its output. The
// text is printed as a string with its line breaks escaped, so a failing case stays on one line.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(std::string(c.text));
}

class LineReaderTest : public ::testing::TestWithParam<LineCase> {};

// ReadLine returns an optional. An empty line is still a value and keeps the loop going, and the
// loop ends when no line is left. At that point canRead must be false as well.
TEST_P(LineReaderTest, SplitsAtEveryLineBreakForm) {
    const LineCase& c = GetParam();
    LineReader reader(c.text);
    std::vector<std::string> lines;
    while (auto line = reader.ReadLine(c.skipEmpty)) lines.emplace_back(*line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(reader.canRead());
}

// A CR followed by LF counts as one break, so "a\n\n\r\nb" has two empty lines between a and b. A
// break at the end adds no further line: "\n" gives one empty line, not two. A leading UTF-8 byte
// order mark is dropped, while tabs at the start of a line stay. That literal is split after \xBF
// because the f of "first" would otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, LineReaderTest,
    ::testing::Values(LineCase{"a\nb", true, {"a", "b"}}, LineCase{"a\r\nb\r\n", true, {"a", "b"}},
                      LineCase{"a\rb\r", true, {"a", "b"}}, LineCase{"a\n\n\r\n\rb\n", true, {"a", "b"}},
                      LineCase{"a\n\n\r\nb", false, {"a", "", "", "b"}}, LineCase{"\n", false, {""}},
                      LineCase{"", true, {}}, LineCase{"\n\r\n", true, {}},
                      LineCase{"\xEF\xBB\xBF"
                               "first\n\t\tsecond",
                               true,
                               {"first", "\t\tsecond"}}));

}  // namespace
}  // namespace ROZazuvi
