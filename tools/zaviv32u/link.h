// The program's side of the turns it takes with the filter that started it.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/named_event.h"

namespace zaviv {

class Link {
  public:
    Link(uint8_t* block, plat::NamedEvent& primary, plat::NamedEvent& subordinate, pid_t parent)
        : block_(block), primary_(primary), subordinate_(subordinate), parent_(parent) {}

    uint8_t* block() const { return block_; }
    // Tells the filter the program is ready for its commands.
    void Ready();
    // Gives the turn to the filter.
    void Answer();
    // Waits for the filter's next turn. False when the filter's process has gone or it stays
    // silent longer than any host would; the program then ends what it runs and leaves.
    bool AwaitFilter();
    bool gone() const { return gone_; }

  private:
    uint8_t* block_;
    plat::NamedEvent& primary_;
    plat::NamedEvent& subordinate_;
    pid_t parent_;
    bool gone_ = false;
};

}  // namespace zaviv
