// Named events that threads of this process and other processes of the same user open by name.
// The creator chooses the kind: a manual-reset event stays signalled until it is reset; an
// auto-reset event is taken by the one wait that succeeds on it.
//
// An event lives in a POSIX shared-memory object of its own (a process-shared robust mutex, a
// condition variable and the signalled flag), created exclusively with mode 0600. A process
// that dies while it holds the mutex does not wedge the others: the next locker takes the
// mutex over. The name is the system's own ("1A2B3C4D:PLXOemEvent"); the object behind it is
// private to this platform layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class NamedEvent {
  public:
    enum class WaitResult { Signaled, TimedOut, Failed };
    enum class Kind { ManualReset, AutoReset };
    static constexpr int32_t kInfinite = -1;

    // A new event, not signalled; null when the name is taken or unusable, or on any failure.
    static std::unique_ptr<NamedEvent> Create(const std::string& name,
                                              Kind kind = Kind::ManualReset);
    // An event that a process of this user created, of the kind its creator chose; null when
    // there is none by that name.
    static std::unique_ptr<NamedEvent> Open(const std::string& name);
    // Unmaps the event; the creator also removes the name, when it is still there.
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    bool Set();
    bool Reset();
    bool IsSet();
    // Waits until the event is signalled, at most timeout_ms milliseconds (kInfinite: without
    // limit). A manual-reset event stays signalled; a wait that succeeds on an auto-reset event
    // takes the signal, so only one waiter gets each Set.
    WaitResult Wait(int32_t timeout_ms);
    Kind kind() const;
    // Takes the name away; whoever has the event open keeps using it.
    void RemoveName();
    const std::string& name() const { return name_; }

  private:
    struct Shared;
    NamedEvent(std::string name, std::string path, Shared* shared, bool creator);

    std::string name_;
    std::string path_;
    Shared* shared_;
    bool owns_name_;
};

}  // namespace plat
