/*
 * Converts between solar dates and Chinese lunar dates by counting days from MinDay, and derives
 * names, cycles, solar terms, holidays and working days from the result. Packed year entries give
 * month lengths, their running sums give year starts, and both conversion directions rest on those
 * sums. The constructors fix the solar date and the lunar year, month, day and leap flag together,
 * and the later methods read these fields. Lunar month texts and holidays use the lunar fields,
 * while day cycles, constellations and solar terms use the solar date. The custom work days and
 * holidays are shared by all objects.
 */
#include "utility/dates/ChineseCalendar.h"

#include <unicode/datefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bit>
#include <memory>

namespace RAZoro::Orbit::Tools::DateTimeExt {

namespace {

constexpr int64_t kTicksPerDay = TimeSpan::TicksPerDay;

// One character of a table of three-byte UTF-8 characters.
std::string_view Char(std::string_view table, int i) {
    // Index 2 reads bytes 6 to 8. A character of any other UTF-8 length in the table would shift
    // every position after it.
    return table.substr(static_cast<std::size_t>(i) * 3, 3);
}

// Both ends lose their time of day first, so the division is exact. The result is negative when to
// lies on an earlier day.
int64_t DaysBetween(DateTime from, DateTime to) {
    int64_t d = to.Date().Ticks() - from.Date().Ticks();
    return d / kTicksPerDay;
}

// The second remainder lifts negative values into 0 to m - 1, so years and days before a cycle's
// start still give a valid table index: -3 with m = 60 gives 57.
int Mod(int64_t a, int m) {
    return static_cast<int>(((a % m) + m) % m);
}

}  // namespace

const std::array<int32_t, 201> ChineseCalendar::LunarDateArray = {
#include "utility/dates/LunarTable.inc"
};

namespace {
// offsets[i]: days of the lunar years 1900 .. 1900 + i - 1, summed once.
const std::array<int, 202>& YearOffsets() {
    // Filled on the first call. The extra last element is the total of all 201 years, which
    // NewYearDay needs for the year after the last one.
    static const std::array<int, 202> offsets = [] {
        std::array<int, 202> o{};
        for (int i = 0; i < 201; ++i) o[i + 1] = o[i] + ChineseCalendar::GetChineseYearDays(1900 + i);
        return o;
    }();
    return offsets;
}
}  // namespace

// Index 0 holds an error text, so month numbers 1 to 12 index the array directly.
const std::array<std::string_view, 13> ChineseCalendar::MonthString = {
    "出错", "正月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "冬月", "腊月"};
const std::array<std::string_view, 12> ChineseCalendar::ConstellationName = {
    "白羊座", "金牛座", "双子座", "巨蟹座", "狮子座", "处女座",
    "天秤座", "天蝎座", "射手座", "摩羯座", "水瓶座", "双鱼座"};
const std::array<std::string_view, 28> ChineseCalendar::ChineseConstellationName = {
    "角木蛟", "亢金龙", "氐土貉", "房日兔", "心月狐", "尾火虎", "箕水豹", "斗木獬", "牛金牛", "女土蝠",
    "虚日鼠", "危月燕", "室火猪", "壁水獝", "奎木狼", "娄金狗", "胃土彘", "昴日鸡", "毕月乌", "觜火猴",
    "参水猿", "井木犴", "鬼金羊", "柳土獐", "星日马", "张月鹿", "翼火蛇", "轸水蚓"};
// Paired by index with STermInfo; both must keep the same order and length.
const std::array<std::string_view, 24> ChineseCalendar::SolarTerm = {
    "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种", "夏至",
    "小暑", "大暑", "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};
// Minutes from the year's first term to each term. In 1900, entry 1 is 14 days, 17 hours and 28
// minutes after January 6, 02:05, so it falls on January 20 at 19:33.
const std::array<int, 24> ChineseCalendar::STermInfo = {
    0,      21208,  42467,  63836,  85337,  107014, 128867, 150921, 173149, 195551, 218072, 240693,
    263343, 285989, 308563, 331033, 353350, 375494, 397447, 419210, 440795, 462224, 483532, 504758};

// Month, day, days off, name. Zero days off names the day without making it free. DateHoliday
// returns the first entry that covers a date, so order matters if ranges overlap.
const std::vector<DateInfoStruct> ChineseCalendar::SolarHolidayInfo = {
    {1, 1, 1, "元旦"},
    {2, 2, 0, "世界湿地日"},
    {2, 10, 0, "国际气象节"},
    {2, 14, 0, "情人节"},
    {3, 1, 0, "国际海豹日"},
    {3, 5, 0, "学雷锋纪念日"},
    {3, 8, 0, "妇女节"},
    {3, 12, 0, "植树节 孙中山逝世纪念日"},
    {3, 14, 0, "国际警察日"},
    {3, 15, 0, "消费者权益日"},
    {3, 17, 0, "中国国医节 国际航海日"},
    {3, 21, 0, "世界森林日 消除种族歧视国际日 世界儿歌日"},
    {3, 22, 0, "世界水日"},
    {3, 24, 0, "世界防治结核病日"},
    {4, 1, 0, "愚人节"},
    {4, 5, 1, "清明节"},
    {4, 7, 0, "世界卫生日"},
    {4, 22, 0, "世界地球日"},
    {5, 1, 1, "劳动节"},
    {5, 4, 0, "青年节"},
    {5, 8, 0, "世界红十字日"},
    {5, 12, 0, "国际护士节"},
    {5, 31, 0, "世界无烟日"},
    {6, 1, 0, "国际儿童节"},
    {6, 5, 0, "世界环境保护日"},
    {6, 26, 0, "国际禁毒日"},
    {7, 1, 0, "建党节 香港回归纪念 世界建筑日"},
    {7, 11, 0, "世界人口日"},
    {8, 1, 0, "建军节"},
    {8, 8, 0, "中国男子节 父亲节"},
    {8, 15, 0, "抗日战争胜利纪念"},
    {9, 9, 0, "  逝世纪念"},
    {9, 10, 0, "教师节"},
    {9, 18, 0, "九·一八事变纪念日"},
    {9, 20, 0, "国际爱牙日"},
    {9, 27, 0, "世界旅游日"},
    {9, 28, 0, "孔子诞辰"},
    {10, 1, 7, "国庆节 国际音乐日"},
    {10, 24, 0, "联合国日"},
    {11, 10, 0, "世界青年节"},
    {11, 12, 0, "孙中山诞辰纪念"},
    {12, 1, 0, "世界艾滋病日"},
    {12, 3, 0, "世界残疾人日"},
    {12, 20, 0, "澳门回归纪念"},
    {12, 24, 0, "平安夜"},
    {12, 25, 0, "圣诞节"},
    {12, 26, 0, " 诞辰纪念"},
};

// Same columns, but in lunar months and days. New Year's Eve is not listed because its day number
// varies with the length of month 12; the methods compute it.
const std::vector<DateInfoStruct> ChineseCalendar::LunarHolidayInfo = {
    {1, 1, 6, "春节"},
    {1, 15, 0, "元宵节"},
    {5, 5, 1, "端午节"},
    {7, 7, 0, "七夕情人节"},
    {7, 15, 0, "中元节 盂兰盆节"},
    {8, 15, 1, "中秋节"},
    {9, 9, 0, "重阳节"},
    {12, 8, 0, "腊八节"},
    {12, 23, 0, "北方小年(扫房)"},
    {12, 24, 0, "南方小年(掸尘)"},
};

// Month, week of the month, weekday, name, with Sunday as 1 and Saturday as 7: 11, 4, 5 is the
// fourth Thursday of November. These entries only supply names and do not affect IsWorkDay.
const std::vector<WeekHolidayStruct> ChineseCalendar::WHolidayInfo = {
    {5, 2, 1, "母亲节"},
    {5, 3, 1, "全国助残日"},
    {6, 3, 1, "父亲节"},
    {9, 3, 3, "国际和平日"},
    {9, 4, 1, "国际聋人节"},
    {10, 1, 2, "国际住房日"},
    {10, 1, 4, "国际减轻自然灾害日"},
    {11, 4, 5, "感恩节"},
};

// An entry here overrides weekends and every kind of holiday in IsWorkDay.
std::set<DateTime> ChineseCalendar::CustomWorkDays;
std::map<DateTime, std::string> ChineseCalendar::CustomHolidays;

namespace {
int32_t Hash4(int a, int b, int c, const std::string& name) {
    // Unsigned arithmetic lets the products wrap with defined behaviour. Since std::hash may
    // differ between program runs, the result must not be stored.
    uint32_t h = static_cast<uint32_t>(a);
    h = h * 397u ^ static_cast<uint32_t>(b);
    h = h * 397u ^ static_cast<uint32_t>(c);
    uint32_t nameHash = name.empty() ? 0u : static_cast<uint32_t>(std::hash<std::string>()(name));
    h = h * 397u ^ nameHash;
    return static_cast<int32_t>(h);
}

// An entry (month, day, recess) covers day x of its month.
bool Covers(const DateInfoStruct& e, int month, int x) {
    if (e.Month != month) return false;
    // The first day counts as part of the recess: day 1 with recess 7 covers days 1 to 7. The
    // month test above keeps a recess from running into the next month.
    return e.Recess > 0 ? (e.Day <= x && x <= e.Day + e.Recess - 1) : x == e.Day;
}
}  // namespace

int32_t DateInfoStruct::GetHashCode() const {
    return Hash4(Month, Day, Recess, HolidayName);
}
int32_t WeekHolidayStruct::GetHashCode() const {
    return Hash4(Month, WeekAtMonth, WeekDay, HolidayName);
}

// ---- tables ----

bool ChineseCalendar::BitTest32(int num, int bitpostion) {
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, so the range is
    // checked first.
    if (bitpostion < 0 || bitpostion > 31) throw ArgumentException("参数错误: 取值范围0-31", "bitpostion");
    return (static_cast<uint32_t>(num) >> bitpostion & 1u) != 0;
}

namespace {
// Every reader of the packed table goes through this check, so a year outside the table throws
// instead of indexing past it.
int32_t Entry(int year) {
    if (year < ChineseCalendar::MinYear || year > ChineseCalendar::MaxYear)
        throw ChineseCalendarException("非法农历日期");
    return ChineseCalendar::LunarDateArray[static_cast<std::size_t>(year - ChineseCalendar::MinYear)];
}
}  // namespace

// The low four bits hold the number of the month that is repeated, or 0 for a year without a leap
// month.
int ChineseCalendar::GetChineseLeapMonth(int year) {
    return Entry(year) & 0xF;
}

// Bit 16 gives the leap month's length. Returning 0 when there is none lets callers add the result
// without a test.
int ChineseCalendar::GetChineseLeapMonthDays(int year) {
    if (GetChineseLeapMonth(year) == 0) return 0;
    return (Entry(year) & 0x10000) != 0 ? 30 : 29;
}

// Month 1 is bit 15 and month 12 is bit 4; a set bit means 30 days. The month must be 1 to 12,
// since other numbers would read bits with another meaning.
int ChineseCalendar::GetChineseMonthDays(int year, int month) {
    return BitTest32(Entry(year), 16 - month) ? 30 : 29;
}

// 348 is twelve months of 29 days, and each set month bit adds one. Seven long months and a leap
// month of 29 days give 348 + 7 + 29 = 384.
int ChineseCalendar::GetChineseYearDays(int year) {
    return 348 + std::popcount(static_cast<uint32_t>(Entry(year)) & 0xFFF0u) + GetChineseLeapMonthDays(year);
}

// A coarse check that allows day 30 in any month; ToSolarDate later compares the day with the
// month's real length.
void ChineseCalendar::CheckChineseDateLimit(int year, int month, int day) {
    if (year < MinYear || year > MaxYear || month < 1 || month > 12 || day < 1 || day > 30)
        throw ChineseCalendarException("非法农历日期");
}

// MinDay is the day before the first lunar day of 1900, hence the + 1. MaxYear + 1 is accepted
// because the sums have one element more than there are years.
DateTime ChineseCalendar::NewYearDay(int year) {
    if (year < MinYear || year > MaxYear + 1) throw ChineseCalendarException("非法农历日期");
    return MinDay().AddTicks(int64_t(YearOffsets()[static_cast<std::size_t>(year - MinYear)] + 1) *
                             kTicksPerDay);
}

DateTime ChineseCalendar::ToSolarDate(int cy, int cm, int cd, bool leapMonth) {
    CheckChineseDateLimit(cy, cm, cd);
    int offset = YearOffsets()[static_cast<std::size_t>(cy - MinYear)];
    const int leap = GetChineseLeapMonth(cy);
    // In a year without a leap month leap is 0, which no valid month equals, so asking for a leap
    // month fails here too.
    if (leapMonth && cm != leap) throw ChineseCalendarException("不合法的农历日期");
    for (int m = 1; m < cm; ++m) offset += GetChineseMonthDays(cy, m);
    // The leap month follows the ordinary month of its number, so it only delays months with a
    // higher number.
    if (leap != 0 && cm > leap) offset += GetChineseLeapMonthDays(cy);
    if (leapMonth) {
        offset += GetChineseMonthDays(cy, cm);  // the ordinary month of that number comes first
        if (cd > GetChineseLeapMonthDays(cy)) throw ChineseCalendarException("不合法的农历日期");
    } else if (cd > GetChineseMonthDays(cy, cm)) {
        throw ChineseCalendarException("不合法的农历日期");
    }
    return MinDay().AddTicks(int64_t(offset + cd) * kTicksPerDay);
}

// ---- construction ----

ChineseCalendar::ChineseCalendar(DateTime dt) {
    // The limit applies to the solar year, so the last days of lunar year 2100, which fall in
    // 2101, are refused here.
    if (dt.Year() > MaxYear) throw ChineseCalendarException("最大年份支持2100年");
    Date = DateTime(dt.Date().Ticks());
    datetime_ = dt;
    // Counted from 1: n = 1 is the first lunar day of 1900. MinDay itself gives n = 0 and ends up
    // as lunar day 0, for which ChineseDayString returns an empty text.
    int64_t n = DaysBetween(MinDay(), Date);
    if (n < 0) throw ChineseCalendarException("非法农历日期");
    // The year: the last one whose summed offset is below n (n equal to a year's length stays in it).
    const auto& off = YearOffsets();
    // With a first year of 384 days, n = 384 gives index 0 and rest 384, its last day, while n =
    // 385 gives index 1 and rest 1.
    auto it = std::lower_bound(off.begin() + 1, off.end(), static_cast<int>(n));
    int idx = static_cast<int>(it - off.begin()) - 1;
    // A count past the last sum would give index 201, which has no year entry.
    idx = std::clamp(idx, 0, 200);
    int y = MinYear + idx;
    int rest = static_cast<int>(n - off[static_cast<std::size_t>(idx)]);
    cYear_ = y;
    const int leap = GetChineseLeapMonth(y);
    cIsLeapYear_ = leap > 0;
    cIsLeapMonth_ = false;
    int m = 1;
    bool previousWasLeap = false;
    while (true) {
        int length;
        // The counter has just passed the leap month's number, so it steps back and the same
        // number runs again as the leap month. With leap = 4 the order is 4, leap 4, 5;
        // previousWasLeap stops the second arrival at 5 from stepping back again.
        if (leap > 0 && m == leap + 1 && !previousWasLeap) {
            --m;
            cIsLeapMonth_ = true;
            length = GetChineseLeapMonthDays(y);
        } else {
            cIsLeapMonth_ = false;
            length = GetChineseMonthDays(y, m);
        }
        // When month 12 itself is repeated, the ordinary one must not end the walk, or the leap
        // month could never be reached.
        const bool lastMonth = cIsLeapMonth_ ? m == 12 : (m == 12 && leap != 12);
        // A rest equal to the length is the month's last day: rest 30 in a month of 30 stays, rest
        // 31 becomes day 1 of the next.
        if (rest - length < 1 || lastMonth) break;
        rest -= length;
        previousWasLeap = cIsLeapMonth_;
        ++m;
    }
    cMonth_ = m;
    cDay_ = rest;
}

ChineseCalendar::ChineseCalendar(int cy, int cm, int cd) {
    CheckChineseDateLimit(cy, cm, cd);
    const int leap = GetChineseLeapMonth(cy);
    // When the month number equals the year's leap month, the leap month is meant. The ordinary
    // month of that number is reached through ToSolarDate with leapMonth false.
    Date = ToSolarDate(cy, cm, cd, leap != 0 && cm == leap);
    datetime_ = Date;
    cYear_ = cy;
    cMonth_ = cm;
    cDay_ = cd;
    cIsLeapYear_ = leap != 0;
    cIsLeapMonth_ = leap != 0 && cm == leap;
}

ChineseCalendar ChineseCalendar::Today() {
    return ChineseCalendar(DateTime::Today());
}

// ---- texts ----

std::string ChineseCalendar::WeekDayStr() const {
    static const char* names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    return names[static_cast<int>(Date.DayOfWeek())];
}

std::string ChineseCalendar::DateString() const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kLong));
    if (!format) return "公元" + Date.ToString("yyyy-MM-dd");
    // The ticks are read as UTC, so formatting in any other zone could move the date by a day. The
    // formatter takes ownership of the zone.
    format->adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    const double ms =
        static_cast<double>((Date.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond);
    icu::UnicodeString text;
    format->format(ms, text, status);
    std::string out;
    text.toUTF8String(out);
    return "公元" + out;
}

std::string ChineseCalendar::ConvertNumToChineseNum(char c) {
    if (c < '0' || c > '9') return {};
    return std::string(Char(HzNum, c - '0'));
}

std::string ChineseCalendar::ChineseYearString() const {
    std::string out;
    for (char c : std::to_string(cYear_)) out += ConvertNumToChineseNum(c);
    return out + "年";
}

std::string ChineseCalendar::ChineseDayString() const {
    switch (cDay_) {
        case 0:
            return {};
        case 10:
            return "初十";
        case 20:
            return "二十";
        case 30:
            return "三十";
        default:
            // Tens and units come from separate tables: day 15 takes index 1 and index 5. The
            // round days are handled above because they have no unit character.
            return std::string(Char(NStr2, cDay_ / 10)) + std::string(Char(NStr1, cDay_ % 10));
    }
}

std::string ChineseCalendar::ChineseDateString() const {
    return ChineseYearString() + (cIsLeapMonth_ ? "闰" : "") + ChineseMonthString() + ChineseDayString();
}

std::string ChineseCalendar::GanZhiYearString() const {
    // One position in the cycle of 60 gives both characters, the stem by its remainder of 10 and
    // the branch by its remainder of 12.
    int i = Mod(cYear_ - GanZhiStartYear, 60);
    return std::string(Char(TianGan, i % 10)) + std::string(Char(DiZhi, i % 12)) + "年";
}

std::string ChineseCalendar::GanZhiMonthString() const {
    // The stem before month 1, by the year's stem. Twelve months advance the ten stems by two, so
    // the start moves by two each year and repeats after five. A leap month gets the same pair as
    // the ordinary month of its number.
    static constexpr int kStemStart[] = {1, 3, 5, 7, -1, 1, 3, 5, 7, -1};
    int i = Mod(cYear_ - GanZhiStartYear, 60);
    int g = kStemStart[i % 10];
    return std::string(Char(TianGan, Mod(g + cMonth_, 10))) + std::string(Char(DiZhi, (cMonth_ + 1) % 12)) +
           "月";
}

std::string ChineseCalendar::GanZhiDayString() const {
    int d = Mod(DaysBetween(GanZhiStartDay(), Date), 60);
    return std::string(Char(TianGan, d % 10)) + std::string(Char(DiZhi, d % 12)) + "日";
}

std::string ChineseCalendar::GetChineseHour(DateTime dt) {
    // Any started minute rounds the hour up, so a double hour begins just after an odd hour: 23:00
    // still gives 11, 23:01 gives 24 and wraps to 0.
    int k = dt.Hour() + (dt.Minute() != 0 ? 1 : 0);
    k = k < 24 ? k / 2 : 0;
    // The stem of the day's first double hour. For day stem 3 it is 6; at 09:30 k is 5, so the
    // stem index is (6 + 5) % 10 = 1 and the branch index is 5.
    int s = (2 * (Mod(DaysBetween(GanZhiStartDay(), dt), 60) % 10)) % 10;
    return std::string(Char(TianGan, (s + k) % 10)) + std::string(Char(DiZhi, k));
}

// The animal follows the lunar year, like the year's stem and branch.
int ChineseCalendar::Animal() const {
    return Mod(cYear_ - AnimalStartYear, 12) + 1;
}
std::string ChineseCalendar::AnimalString() const {
    return std::string(Char(AnimalStr, Mod(cYear_ - AnimalStartYear, 12)));
}

std::string ChineseCalendar::Constellation() const {
    // Month and day as one number, so April 19 is 419. Index 9 spans the turn of the year, and the
    // last two branches rely on all earlier ranges being ruled out.
    int v = Date.Month() * 100 + Date.Day();
    int i;
    if (v >= 321 && v <= 419)
        i = 0;
    else if (v >= 420 && v <= 520)
        i = 1;
    else if (v >= 521 && v <= 620)
        i = 2;
    else if (v >= 621 && v <= 722)
        i = 3;
    else if (v >= 723 && v <= 822)
        i = 4;
    else if (v >= 823 && v <= 922)
        i = 5;
    else if (v >= 923 && v <= 1022)
        i = 6;
    else if (v >= 1023 && v <= 1121)
        i = 7;
    else if (v >= 1122 && v <= 1221)
        i = 8;
    else if (v < 120 || v > 1221)
        i = 9;
    else if (v <= 218)
        i = 10;
    else
        i = 11;
    return std::string(ConstellationName[static_cast<std::size_t>(i)]);
}

std::string ChineseCalendar::ChineseConstellation() const {
    int r = Mod(DaysBetween(ChineseConstellationReferDay(), Date), 28);
    return std::string(ChineseConstellationName[static_cast<std::size_t>(r)]);
}

// Term instants are on the UTC+8 clock: the base is 1900-01-06 02:05 there, and no zone enters.
std::string ChineseCalendar::ChineseTwentyFourDay() const {
    static const DateTime base(1900, 1, 6, 2, 5, 0);
    const int year = Date.Year();
    const int dayOfYear = Date.DayOfYear();
    for (int i = 0; i < 24; ++i) {
        double minutes = 525948.76 * (year - 1900) + STermInfo[static_cast<std::size_t>(i)];
        DateTime t = base.AddMinutes(minutes);
        // The day of the year is enough, as the terms run from early January to late December of
        // the same year.
        if (t.DayOfYear() == dayOfYear) return std::string(SolarTerm[static_cast<std::size_t>(i)]);
    }
    return {};
}

ChineseCalendar ChineseCalendar::ChineseTwentyFourPrevDay() const {
    // The current day is skipped even if it is a term. Neighbouring terms lie at most 22650
    // minutes, about 15.7 days, apart, so sixteen steps suffice.
    for (int i = -1; i >= -16; --i) {
        ChineseCalendar c = AddDays(i);
        if (!c.ChineseTwentyFourDay().empty()) return c;
    }
    return *this;
}

ChineseCalendar ChineseCalendar::ChineseTwentyFourNextDay() const {
    for (int i = 1; i <= 16; ++i) {
        ChineseCalendar c = AddDays(i);
        if (!c.ChineseTwentyFourDay().empty()) return c;
    }
    return *this;
}

// ---- holidays ----

namespace {
template <class Keyed>
auto FindByDate(const Keyed& keyed, DateTime date) {
    // Compares calendar days one by one instead of using the container's lookup, so a key with a
    // time of day still matches. Works for both the set and the map.
    return std::find_if(keyed.begin(), keyed.end(), [&](const auto& k) {
        if constexpr (requires { k.first; })
            return k.first.Date() == date;
        else
            return k.Date() == date;
    });
}
}  // namespace

std::string ChineseCalendar::DateHoliday() const {
    // Tested before the custom holidays, so a custom entry can rename any table holiday except
    // January 1.
    if (Date.Month() == 1 && Date.Day() == 1) return "元旦";
    if (auto it = FindByDate(CustomHolidays, Date); it != CustomHolidays.end()) return it->second;
    for (const auto& e : SolarHolidayInfo)
        if (Covers(e, Date.Month(), Date.Day())) return e.HolidayName;
    return {};
}

int ChineseCalendar::ConvertDayOfWeek(Tools::DayOfWeek day) {
    int d = static_cast<int>(day);
    // Sunday becomes 1 and Saturday 7, the numbering of WHolidayInfo; 0 matches none of its
    // entries.
    return d >= 0 && d <= 6 ? d + 1 : 0;
}

bool ChineseCalendar::CompareWeekDayHoliday(DateTime date, int month, int week, int day) {
    if (date.Month() != month) return false;
    if (ConvertDayOfWeek(date.DayOfWeek()) != day) return false;
    int first = ConvertDayOfWeek(DateTime(date.Year(), date.Month(), 1).DayOfWeek());
    // For the second Sunday of a May that starts on a Wednesday, first is 4 and day is 1: -2 + 7 =
    // 5, plus 7 because Sunday precedes Wednesday in the numbering, gives May 12.
    int expected = (day - first + 1) + 7 * (week - 1);
    if (day < first) expected += 7;
    return date.Day() == expected;
}

std::string ChineseCalendar::WeekDayHoliday() const {
    for (const auto& e : WHolidayInfo)
        if (CompareWeekDayHoliday(Date, e.Month, e.WeekAtMonth, e.WeekDay)) return e.HolidayName;
    return {};
}

std::string ChineseCalendar::ChineseCalendarHoliday() const {
    // A leap month repeats a month's number but not its holidays.
    if (cIsLeapMonth_) return {};
    if (cMonth_ == 12 && cDay_ == GetChineseMonthDays(cYear_, 12)) return "除夕";
    for (const auto& e : LunarHolidayInfo)
        if (Covers(e, cMonth_, cDay_)) return e.HolidayName;
    return {};
}

bool ChineseCalendar::IsWeekend() const {
    auto d = Date.DayOfWeek();
    return d == Tools::DayOfWeek::Saturday || d == Tools::DayOfWeek::Sunday;
}

bool ChineseCalendar::IsHolidayByTables() const {
    // Only entries with days off count here, whereas any custom holiday does.
    for (const auto& e : SolarHolidayInfo)
        if (e.Recess > 0 && Covers(e, Date.Month(), Date.Day())) return true;
    if (FindByDate(CustomHolidays, Date) != CustomHolidays.end()) return true;
    if (!cIsLeapMonth_) {
        for (const auto& e : LunarHolidayInfo)
            if (e.Recess > 0 && Covers(e, cMonth_, cDay_)) return true;
        if (cMonth_ == 12 && cDay_ == GetChineseMonthDays(cYear_, 12)) return true;
    }
    return false;
}

bool ChineseCalendar::IsWorkDay() const {
    if (FindByDate(CustomWorkDays, Date) != CustomWorkDays.end()) return true;
    return !IsHolidayByTables() && !IsWeekend();
}

ChineseCalendar ChineseCalendar::AddWorkDays(int n) const {
    // The start day is never counted, and the result is always a working day: one work day after a
    // Friday is Monday if no table or custom entry intervenes.
    if (n < 1) throw ArgumentOutOfRangeException("n", std::to_string(n));
    ChineseCalendar c = *this;
    int count = 0;
    while (count < n) {
        c = c.NextDay();
        if (c.IsWorkDay()) ++count;
    }
    return c;
}

}  // namespace RAZoro::Orbit::Tools::DateTimeExt
