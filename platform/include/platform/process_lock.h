// Locks a process holds by name for as long as it keeps them.
//
// A lock is freed when its holder lets it go or ends, however it ends (a kill -9 included):
// the kernel takes it back, and nothing of it stays behind in the file system. The names are
// machine-wide; callers put what should keep two holders apart into the name.
#pragma once

#include <memory>
#include <string>

namespace plat {

class ProcessLock {
  public:
    enum class Failure { None, Held, Unusable };

    // The lock, or null when another holder has it (Held) or the name cannot be used, being
    // empty or longer than kMaxName bytes, or the system refuses (Unusable).
    static std::unique_ptr<ProcessLock> TryAcquire(const std::string& name,
                                                   Failure* failure = nullptr);
    static constexpr size_t kMaxName = 90;

    // Lets the lock go.
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

  private:
    explicit ProcessLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace plat
