// The log's capture, as tests and tools use it while other threads keep logging.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/Log.h"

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
