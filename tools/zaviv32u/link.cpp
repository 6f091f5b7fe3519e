#include "link.h"

#include "platform/process.h"
#include "pvx/separate_block.h"

namespace zaviv {
namespace {

namespace sb = pvx::separate;

constexpr int32_t kSliceMs = 100;
// A streaming host may pause between blocks as long as it likes, but not for ever.
constexpr int64_t kIdleLimitMs = int64_t{30} * 60 * 1000;

}  // namespace

void Link::Ready() {
    sb::SetInt(block_, sb::kStatus, 0);
}

void Link::Answer() {
    primary_.Set();
}

bool Link::AwaitFilter() {
    if (gone_) return false;
    const int64_t deadline = plat::MonotonicMilliseconds() + kIdleLimitMs;
    for (;;) {
        plat::NamedEvent::WaitResult r = subordinate_.Wait(kSliceMs);
        if (r == plat::NamedEvent::WaitResult::Signaled) break;
        if (r == plat::NamedEvent::WaitResult::Failed || !plat::ParentAlive(parent_) ||
            plat::MonotonicMilliseconds() >= deadline) {
            gone_ = true;
            return false;
        }
    }
    subordinate_.Reset();
    return true;
}

}  // namespace zaviv
