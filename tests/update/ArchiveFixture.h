#pragma once
// What the archive tests share: a player whose main thread takes the progress values, archives
// built by the package tool's writer, and a way to hold the worker pool or an unpacking in place.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "client/update/DADav.h"
#include "client/update/ZipUtil.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "tests/support/Scratch.h"
#include "tools/packagetool/PackageBuilder.h"

namespace ROZazuvi::ziptest {

namespace fs = std::filesystem;

// A gate that workers wait at until the test opens it.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    bool waitForWaiters(int n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int waiting_ = 0;
    bool open_ = false;
};

// Every worker of the pool busy until released, so that queued work has not begun. The gate is
// shared with the workers: they may still be leaving it when the blocker goes.
class PoolBlocker {
public:
    PoolBlocker() {
        const int n = static_cast<int>(engine::ThreadPool::shared().size());
        for (int i = 0; i < n; ++i) engine::ThreadPool::shared().post([gate = gate_] { gate->wait(); });
        ready_ = gate_->waitForWaiters(n);
    }
    ~PoolBlocker() { release(); }
    bool ready() const { return ready_; }
    void release() { gate_->open(); }

private:
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
    bool ready_ = false;
};

class ArchiveFixture : public ::testing::Test {
protected:
    ArchiveFixture() { DADav::PAK_K.clear(); }
    ~ArchiveFixture() override {
        ZipUtil::EntryObserver = nullptr;
        ZipUtil::MaxUnpackedBytes = 4ull << 30;
        DADav::PAK_K.clear();
    }

    // Drains the main thread until `done` holds, within a generous bound.
    bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 30000 && !done(); ++i) {
            engine::MainThreadQueue::drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        engine::MainThreadQueue::drain();
        return done();
    }
    bool finish(const engine::Task<>& t) {
        return pumpUntil([&] { return t.isCompleted(); });
    }
    std::string errorOf(const engine::Task<>& t) const { return engine::describeException(t.exception()); }

    std::string storeArchive(const std::string& name, const std::string& bytes) {
        const std::string p = dir.str("Update/" + name);
        fishtest::writeFile(p, bytes);
        return p;
    }
    // Every file below the scratch folder except the archives, relative, with its content.
    std::map<std::string, std::string> filesOutsideUpdate() const {
        std::map<std::string, std::string> out;
        for (auto& e : fs::recursive_directory_iterator(dir.path)) {
            auto rel = fs::relative(e.path(), dir.path).generic_string();
            if (rel.rfind("Update/", 0) == 0 || !e.is_regular_file()) continue;
            out[rel] = fishtest::readFile(e.path());
        }
        return out;
    }

    fishtest::ScratchDir dir{"archives"};
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture log;
    std::string target = dir.str("data/");
};

}  // namespace ROZazuvi::ziptest
