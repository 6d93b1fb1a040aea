// The log's capture, as tests and tools use it while other threads keep logging.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/async/Threading.h"
#include "engine/core/Log.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

// A capture that ends while a worker is writing through its sink must not be written after it is
// gone (before, the sink held a raw pointer to the capture; the sanitizer build saw the use-after-free).
TEST(LogCaptureTest, ACaptureThatEndsWhileAnotherThreadLogsStaysSafe) {
    LogCapture outer;
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        while (!stop) Debug::Log("from the worker");
    });
    for (int i = 0; i < 2000; ++i) {
        LogCapture inner;
        Debug::Log("from the main thread");
        EXPECT_TRUE(inner.contains("from the main thread"));
    }
    stop = true;
    writer.join();
    // Once the inner captures ended, the outer one took the lines again.
    Debug::Log("after");
    EXPECT_TRUE(outer.contains("after"));
}

// Every message reaches the threaded handlers on the thread that logged it; main-thread handlers see
// only the main thread's messages, after the threaded ones. A handler that logs does not recurse.
TEST(LogMessages, TypesStacksAndHandlersByThread) {
    engine::markMainThread();
    LogCapture capture;
    struct Seen {
        std::string text, stack;
        LogType type;
        bool threaded;
        bool onMain;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    auto record = [&](bool threaded) {
        return [&, threaded](std::string_view text, std::string_view stack, LogType type) {
            std::lock_guard lock(mutex);
            seen.push_back({std::string(text), std::string(stack), type, threaded, engine::isMainThread()});
            Debug::LogError("from a handler");  // to the sink only
        };
    };
    int threadedId = Debug::addThreadedMessageHandler(record(true));
    int mainId = Debug::addMessageHandler(record(false));

    Debug::Log("plain");
    Debug::LogWarning("warning");
    Debug::LogError("error");
    Debug::LogAssertion("assert");
    Debug::LogException(std::make_exception_ptr(std::out_of_range("bad index")));
    Debug::write(LogSeverity::Error, "written");
    std::thread([] { Debug::LogError("worker"); }).join();
    Debug::removeMessageHandler(threadedId);
    Debug::removeMessageHandler(mainId);
    Debug::LogError("after");

    const std::string marker = std::string(Debug::kLogExceptionFrame) + "\n";
    struct Want {
        const char* text;
        LogType type;
        const char* stack;
        bool main;  // seen by the main-thread handler too
    };
    const Want want[] = {
        {"plain", LogType::Log, "", true},
        {"warning", LogType::Warning, "", true},
        {"error", LogType::Error, "", true},
        {"assert", LogType::Assert, "", true},
        {"std.out_of_range: bad index", LogType::Exception, marker.c_str(), true},
        {"written", LogType::Error, "", true},
        {"worker", LogType::Error, "", false},
    };
    std::size_t at = 0;
    for (const Want& w : want) {
        SCOPED_TRACE(w.text);
        ASSERT_LT(at, seen.size());
        EXPECT_EQ(seen[at].text, w.text);
        EXPECT_EQ(seen[at].type, w.type);
        EXPECT_EQ(seen[at].stack, w.stack);
        EXPECT_TRUE(seen[at].threaded);
        EXPECT_EQ(seen[at].onMain, w.main);
        ++at;
        if (w.main) {
            ASSERT_LT(at, seen.size());
            EXPECT_EQ(seen[at].text, w.text);
            EXPECT_FALSE(seen[at].threaded);
            EXPECT_TRUE(seen[at].onMain);
            ++at;
        }
    }
    EXPECT_EQ(at, seen.size());
    // The sink got each message by its severity, and the handlers' own lines.
    EXPECT_EQ(capture.count(LogSeverity::Error, "assert"), 1u);
    EXPECT_EQ(capture.count(LogSeverity::Error, "std.out_of_range: bad index"), 1u);
    EXPECT_EQ(capture.count(LogSeverity::Warning, "warning"), 1u);
    EXPECT_EQ(capture.count(LogSeverity::Error, "from a handler"), seen.size());
    EXPECT_EQ(capture.count(LogSeverity::Error, "after"), 1u);

    const std::pair<LogType, const char*> words[] = {
        {LogType::Error, "Error"}, {LogType::Assert, "Assert"},       {LogType::Warning, "Warning"},
        {LogType::Log, "Log"},     {LogType::Exception, "Exception"}, {static_cast<LogType>(7), "Log"}};
    for (auto [type, word] : words) EXPECT_STREQ(logTypeWord(type), word);
}

TEST(LogMessages, AFailingHandlerIsToldOfAndTheOthersStillRun) {
    LogCapture capture;
    int calls = 0;
    int a = Debug::addThreadedMessageHandler(
        [](std::string_view, std::string_view, LogType) { throw std::runtime_error("handler broke"); });
    int b = Debug::addThreadedMessageHandler([&](std::string_view, std::string_view, LogType) { ++calls; });
    Debug::Log("x");
    Debug::removeMessageHandler(a);
    Debug::removeMessageHandler(b);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(capture.count(LogSeverity::Error, "a log message handler failed: handler broke"), 1u);
}
