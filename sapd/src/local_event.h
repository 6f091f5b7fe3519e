// An auto-reset event private to the process: a Set wakes one wait, which takes the signal.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sapd {

class LocalEvent {
  public:
    void Set() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            signaled_ = true;
        }
        cv_.notify_one();
    }
    // True when the signal was taken within timeout_ms (negative: without limit).
    bool Wait(int32_t timeout_ms) {
        std::unique_lock<std::mutex> hold(mutex_);
        auto ready = [this] { return signaled_; };
        if (timeout_ms < 0)
            cv_.wait(hold, ready);
        else if (!cv_.wait_for(hold, std::chrono::milliseconds(timeout_ms), ready))
            return false;
        signaled_ = false;
        return true;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signaled_ = false;
};

}  // namespace sapd
