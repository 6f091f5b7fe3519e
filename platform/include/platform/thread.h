// Threads with a stack size of the caller's choosing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace plat {

class Thread {
  public:
    // Runs body on a new thread with at least stack_size bytes of stack; null when the thread
    // cannot be created.
    static std::unique_ptr<Thread> Start(size_t stack_size, std::function<void()> body);
    // Joins the thread when that has not been done.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits for the body to return.
    void Join();

  private:
    struct Impl;
    explicit Thread(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
