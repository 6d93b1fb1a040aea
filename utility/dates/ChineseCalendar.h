#pragma once
// The Chinese lunar calendar for the lunar years 1900 to 2100: conversion both ways, the day's
// names (stems and branches, animal, signs, mansions, solar terms), holidays and working days.
// One object describes one day.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/systems/DateTime.h"

namespace RAZoro::Orbit::Tools::DateTimeExt {

class ChineseCalendarException : public Exception {
public:
    explicit ChineseCalendarException(const std::string& message) : Exception(message) {}
    std::string_view kind_name() const noexcept override { return "ChineseCalendarException"; }
};

struct DateInfoStruct {
    int Month = 0;
    int Day = 0;
    int Recess = 0;
    std::string HolidayName;
    DateInfoStruct(int month, int day, int recess, std::string name)
        : Month(month), Day(day), Recess(recess), HolidayName(std::move(name)) {}
    friend bool operator==(const DateInfoStruct&, const DateInfoStruct&) = default;
    int32_t GetHashCode() const;
};

struct WeekHolidayStruct {
    int Month = 0;
    int WeekAtMonth = 0;
    int WeekDay = 0;  // 1 = Sunday ... 7 = Saturday
    std::string HolidayName;
    WeekHolidayStruct(int month, int weekAtMonth, int weekDay, std::string name)
        : Month(month), WeekAtMonth(weekAtMonth), WeekDay(weekDay), HolidayName(std::move(name)) {}
    friend bool operator==(const WeekHolidayStruct&, const WeekHolidayStruct&) = default;
    int32_t GetHashCode() const;
};

class ChineseCalendar {
public:
    static constexpr int MinYear = 1900;
    static constexpr int MaxYear = 2100;
    static constexpr int GanZhiStartYear = 1864;
    static constexpr int AnimalStartYear = 1900;
    static DateTime MinDay() { return DateTime(1900, 1, 30); }
    static DateTime GanZhiStartDay() { return DateTime(1899, 12, 22); }
    static DateTime ChineseConstellationReferDay() { return DateTime(2007, 9, 13); }

    static constexpr std::string_view TianGan = "甲乙丙丁戊己庚辛壬癸";
    static constexpr std::string_view DiZhi = "子丑寅卯辰巳午未申酉戌亥";
    static constexpr std::string_view AnimalStr = "鼠牛虎兔龙蛇马羊猴鸡狗猪";
    static constexpr std::string_view HzNum = "零一二三四五六七八九";
    static constexpr std::string_view NStr1 = "日一二三四五六七八九";
    static constexpr std::string_view NStr2 = "初十廿卅";
    static const std::array<std::string_view, 13> MonthString;
    static const std::array<std::string_view, 12> ConstellationName;
    static const std::array<std::string_view, 28> ChineseConstellationName;
    static const std::array<std::string_view, 24> SolarTerm;
    static const std::array<int, 24> STermInfo;
    static const std::array<int32_t, 201> LunarDateArray;
    static const std::vector<DateInfoStruct> SolarHolidayInfo;
    static const std::vector<DateInfoStruct> LunarHolidayInfo;
    static const std::vector<WeekHolidayStruct> WHolidayInfo;

    // Shared by all calendars without locking: fill them before calendars are used from threads.
    static std::set<DateTime> CustomWorkDays;
    static std::map<DateTime, std::string> CustomHolidays;

    // ChineseCalendarException: "最大年份支持2100年" past 2100, "非法农历日期" before 1900-01-30.
    explicit ChineseCalendar(DateTime dt);
    // A month number equal to the year's leap month denotes the leap month.
    // ChineseCalendarException: "非法农历日期" out of range, "不合法的农历日期" past the month's end.
    ChineseCalendar(int cy, int cm, int cd);
    static ChineseCalendar Today();

    DateTime Date;

    Tools::DayOfWeek WeekDay() const { return Date.DayOfWeek(); }
    std::string WeekDayStr() const;
    std::string DateString() const;
    bool IsLeapYear() const { return DateTime::IsLeapYear(Date.Year()); }
    int ChineseYear() const { return cYear_; }
    int ChineseMonth() const { return cMonth_; }
    int ChineseDay() const { return cDay_; }
    bool IsChineseLeapMonth() const { return cIsLeapMonth_; }
    bool IsChineseLeapYear() const { return cIsLeapYear_; }
    std::string ChineseYearString() const;
    std::string ChineseMonthString() const { return std::string(MonthString[cMonth_]); }
    std::string ChineseDayString() const;
    std::string ChineseDateString() const;
    std::string ChineseHour() const { return GetChineseHour(datetime_); }
    std::string GanZhiYearString() const;
    std::string GanZhiMonthString() const;
    std::string GanZhiDayString() const;
    std::string GanZhiDateString() const {
        return GanZhiYearString() + GanZhiMonthString() + GanZhiDayString();
    }
    int Animal() const;
    std::string AnimalString() const;
    std::string Constellation() const;
    std::string ChineseConstellation() const;
    std::string ChineseTwentyFourDay() const;
    ChineseCalendar ChineseTwentyFourPrevDay() const;
    ChineseCalendar ChineseTwentyFourNextDay() const;
    ChineseCalendar NextDay() const { return AddDays(1); }
    ChineseCalendar PrevDay() const { return AddDays(-1); }
    std::string DateHoliday() const;
    std::string WeekDayHoliday() const;
    std::string ChineseCalendarHoliday() const;
    bool IsWorkDay() const;
    bool IsHoliday() const { return !IsWorkDay(); }

    ChineseCalendar AddDays(int days) const { return ChineseCalendar(Date.AddDays(days)); }
    ChineseCalendar AddMonths(int months) const { return ChineseCalendar(Date.AddMonths(months)); }
    // ArgumentOutOfRangeException("n") below 1.
    ChineseCalendar AddWorkDays(int n) const;
    bool Equals(const ChineseCalendar& other) const { return Date == other.Date; }
    friend bool operator==(const ChineseCalendar& a, const ChineseCalendar& b) { return a.Equals(b); }

    // Table access for a lunar year of 1900-2100.
    static int GetChineseYearDays(int year);
    static int GetChineseLeapMonth(int year);
    static int GetChineseLeapMonthDays(int year);
    static int GetChineseMonthDays(int year, int month);
    int GetChineseMonthDays() const { return GetChineseMonthDays(cYear_, cMonth_); }
    // Days of this day's own month, leap or ordinary.
    int GetOwnMonthDays() const {
        return cIsLeapMonth_ ? GetChineseLeapMonthDays(cYear_) : GetChineseMonthDays(cYear_, cMonth_);
    }
    // The Gregorian date of a lunar day, leap or ordinary month chosen by the flag; the same
    // checks as the lunar constructor.
    static DateTime ToSolarDate(int cy, int cm, int cd, bool leapMonth);
    // The first day of a lunar year (year may be 2101: the day after lunar 2100 ends).
    static DateTime NewYearDay(int year);

    static void CheckChineseDateLimit(int year, int month, int day);
    // ArgumentException("参数错误: 取值范围0-31", "bitpostion") outside 0-31.
    static bool BitTest32(int num, int bitpostion);
    static std::string GetChineseHour(DateTime dt);
    // '0'-'9' to the year digits; anything else to the empty text.
    static std::string ConvertNumToChineseNum(char c);
    static int ConvertDayOfWeek(Tools::DayOfWeek day);
    static bool CompareWeekDayHoliday(DateTime date, int month, int week, int day);
    bool IsWeekend() const;

private:
    bool IsHolidayByTables() const;

    DateTime datetime_;
    int cYear_ = 0, cMonth_ = 0, cDay_ = 0;
    bool cIsLeapMonth_ = false, cIsLeapYear_ = false;
};

}  // namespace RAZoro::Orbit::Tools::DateTimeExt
