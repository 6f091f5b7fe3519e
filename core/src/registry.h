// The namespace's registry: a small shared block every process of the namespace attaches at
// CoreInit. Its robust mutex orders the creation, attachment and removal of the namespace's
// objects; it also keeps the start of the shared fake clock.
#pragma once

#include <cstdint>

#include "vlcore/types.h"

namespace vlcore {

// Attaches (or makes) the registry; false when the namespace's objects cannot be used.
bool AttachRegistry();
void DetachRegistry();

// Holds the registry's mutex for its lifetime (does nothing without a registry).
class RegistryLock {
  public:
    RegistryLock();
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
    bool held() const { return held_; }

  private:
    bool held_;
};

// The fake clock's start shared by the namespace: for the clock text's hash, the monotonic
// time (ns) at which the fake clock stood at its base. The first caller sets it.
int64_t SharedClockOrigin(uint64_t clock_hash, int64_t proposed_origin);

}  // namespace vlcore
