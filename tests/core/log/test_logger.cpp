/*
 * Logs through DIDid and LuaLog and checks which lines reach the engine log and how they are laid
 * out. A capture collects the lines; a mask decides by level what is written, and the name of the
 * calling thread, together with two flags, decides between the main-thread form and the other one.
 * The mask and the traceback hook are static state shared by all tests.
 */
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <thread>

#include "client/core/log/DIDid.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;

class LoggerTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture cap;
    // Both settings outlive the fixture, so they are put back here: a mask left off would silence
    // the next test, and a hook left set would keep references to locals of a finished test.
    ~LoggerTest() override {
        DIDid::ToggleLog(true);
        DIDid::setTracebackHook({});
    }
    std::vector<engine::LogCapture::Line> lines() const { return cap.lines(); }
};

// Matches the shape of the time stamp alone, as its digits change from run to run.
const std::string kTime = R"(\[\d{3}ms\]\[\d{2}/\d{2}\])";

TEST_F(LoggerTest, DefaultMaskWritesErrorsAndExceptionsOnly) {
    EXPECT_EQ(DIDid::Type(), 50);
    DIDid::Log("log");
    DIDid::Info("info");
    DIDid::Debug("debug", false);
    DIDid::Debug("important", true);  // written at warning level, which the mask leaves out
    DIDid::Warning("warn");
    DIDid::Error("err");
    DIDid::Exception("exc");
    auto l = lines();
    // Seven calls leave two lines.
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].severity, LogSeverity::Error);
    EXPECT_NE(l[0].text.find("[QK]err"), std::string::npos);
    // An exception is written at the same severity as an error, so the head "Default--Exception"
    // is what tells them apart.
    EXPECT_EQ(l[1].severity, LogSeverity::Error);
    EXPECT_NE(l[1].text.find("Default--Exception: \n"), std::string::npos);
}

TEST_F(LoggerTest, MainThreadLineHasTimeFrameHeadTagAndCrLf) {
    player.tick();
    player.tick();
    DIDid::Error("broken");
    auto l = lines();
    ASSERT_EQ(l.size(), 1u);
    // The number in angle brackets is the frame: two ticks give <2>.
    EXPECT_TRUE(std::regex_match(l[0].text, std::regex(kTime + " <2> Default--Error: \n\\[QK\\]broken\r\n")))
        << l[0].text;
}

TEST_F(LoggerTest, OtherThreadsAndThreadCallsTakeTheNotMainThreadForm) {
    std::thread([] { DIDid::Error("from worker"); }).join();
    // The second argument asks for the other form even though this call runs on the main thread.
    DIDid::Error("flagged", true);
    std::thread([] { DIDid::Error("lua", false, true); }).join();  // a Lua call is always the main form
    auto l = lines();
    ASSERT_EQ(l.size(), 3u);
    std::regex other(kTime + " Default--Error: \n\\[QK\\](from worker|flagged)\r\n\\[not main thread\\]");
    EXPECT_TRUE(std::regex_match(l[0].text, other)) << l[0].text;
    EXPECT_TRUE(std::regex_match(l[1].text, other)) << l[1].text;
    // No frame has run in this test, hence <0>. The third argument wins although the call comes
    // from a worker.
    EXPECT_TRUE(std::regex_match(l[2].text, std::regex(kTime + " <0> Default--Error: \n\\[QK\\]lua\r\n")))
        << l[2].text;
}

TEST_F(LoggerTest, WorkerThatLogsFirstNeverBecomesTheMainThread) {
    // With this name cleared, no thread here is called "Main", and the first one to log must not
    // be taken for it.
    engine::setThreadName("");
    std::thread([] {
        DIDid::Error("first");
        DIDid::Error("second");
    }).join();
    for (auto& line : lines()) EXPECT_NE(line.text.find("[not main thread]"), std::string::npos);
}

// The main thread is the thread named "Main": the program's first thread is named so at load, and
// a line takes the main-thread form on that thread only, by its name.
TEST_F(LoggerTest, TheMainThreadIsTheThreadNamedMain) {
    EXPECT_EQ(engine::threadName(), "Main");
    // The worker carries the name and so gets the main form with a frame number, while the renamed
    // first thread below loses it.
    std::thread([] {
        engine::setThreadName("Main");
        DIDid::Error("named main");
    }).join();
    engine::setThreadName("renamed");
    DIDid::Error("renamed main");
    engine::setThreadName("Main");
    auto l = lines();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_TRUE(
        std::regex_match(l[0].text, std::regex(kTime + " <[0-9]+> Default--Error: \n\\[QK\\]named main\r\n")))
        << l[0].text;
    EXPECT_NE(l[1].text.find("[not main thread]"), std::string::npos) << l[1].text;
}

TEST_F(LoggerTest, TogglingSilencesAndRestoresTheDefaultMaskOnly) {
    // LuaLog and DIDid work on the same mask: switching it off here silences errors and exceptions
    // logged through the other class.
    LuaLog::EnableDebug(false);
    DIDid::Error("silent");
    DIDid::Exception("silent");
    EXPECT_TRUE(lines().empty());
    LuaLog::EnableDebug(true);
    EXPECT_EQ(DIDid::Type(), 50);
    LuaLog::Warning("still masked");
    LuaLog::Error("back");
    // Switching back on restores the default mask rather than opening all levels, so the warning
    // is still dropped and one line remains.
    ASSERT_EQ(lines().size(), 1u);
}

TEST_F(LoggerTest, LuaStackGoesOnMainThreadLinesWithoutException) {
    int calls = 0;
    DIDid::setTracebackHook([&](const std::string& msg) {
        ++calls;
        return msg + "\nstack traceback:\n\t[Lua]: in main chunk";
    });
    DIDid::Error("with stack");
    DIDid::Exception("text exception");  // the tag makes the text non-empty: an exception object is built
    std::thread([] { DIDid::Error("worker"); }).join();
    // Three lines but one traceback: the second line carries an exception object and the third
    // comes from a worker, and neither asks the hook.
    EXPECT_EQ(calls, 1);
    auto l = lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_NE(l[0].text.find("[QK]with stack\nstack traceback:"), std::string::npos);
    EXPECT_EQ(l[1].text.find("stack traceback"), std::string::npos);
}

TEST_F(LoggerTest, ExceptionObjectLogsTheInnermostCauseWithoutTag) {
    std::exception_ptr ex;
    try {
        try {
            throw std::out_of_range("inner cause");
        } catch (...) {
            // Stores the exception being handled inside the new one, which gives the logger a
            // chain of two to unwrap.
            std::throw_with_nested(std::runtime_error("outer"));
        }
    } catch (...) {
        ex = std::current_exception();
    }
    DIDid::Exception(ex);
    auto l = lines();
    ASSERT_EQ(l.size(), 1u);
    // The type name is written with a dot in place of the C++ scope operator, and the outer
    // message is dropped altogether.
    EXPECT_NE(l[0].text.find("Default--Exception: \nstd.out_of_range: inner cause"), std::string::npos)
        << l[0].text;
    EXPECT_EQ(l[0].text.find("[QK]"), std::string::npos);
    EXPECT_EQ(l[0].text.find("outer"), std::string::npos);
}

}  // namespace
}  // namespace ROZazuvi
