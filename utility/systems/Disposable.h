#pragma once
// Disposable: the base of classes that release their resources exactly once. Dispose() runs
// Dispose(true) the first time; when it throws, the object stays undisposed so a later call tries
// again. A base destructor cannot reach an override (the derived part is gone by then), so each
// concrete class ends its own destructor with Finalize(), which runs Dispose(false) for an object
// that was never disposed. The override hides Dispose() unless the class brings it back:
//
//   class Timer final : public Disposable {
//   public:
//       using Disposable::Dispose;
//       ~Timer() override { Finalize(); }
//   protected:
//       void Dispose(bool disposing) override { if (disposing) stopThread(); closeHandle(); }
//   };
//
// Like the flag it tests, Dispose() takes no lock: dispose an object from one thread.
#include <exception>

namespace RAZoro::Orbit::Tools::Systems {

class Disposable {
public:
    Disposable() = default;
    Disposable(const Disposable&) = delete;
    Disposable& operator=(const Disposable&) = delete;
    virtual ~Disposable() = default;

    void Dispose() {
        if (isDisposed) return;
        Dispose(true);
        isDisposed = true;
    }
    bool IsDisposed() const { return isDisposed; }

protected:
    virtual void Dispose(bool disposing) = 0;

    // The last statement of each concrete destructor. A failure of Dispose(false) cannot leave a
    // destructor, so it ends here.
    void Finalize() noexcept {
        if (isDisposed) return;
        isDisposed = true;
        try {
            Dispose(false);
        } catch (...) {
        }
    }

    bool isDisposed = false;
};

}  // namespace RAZoro::Orbit::Tools::Systems
