// Block streaming through the separate converter program: one command per turn, 4096 bytes
// of intermediate data at most in each.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "block_stream_internal.h"
#include "pvx/exit_code.h"
#include "pvx/separate_block.h"
#include "separate_handle.h"

namespace pvx::detail {
namespace {

namespace sb = separate;

// The handles given to hosts. A value that is not one of them is no run, whatever it is.
struct Registry {
    std::mutex lock;
    std::map<intptr_t, std::shared_ptr<SeparateHandle>> live;
};

Registry& Handles() {
    static Registry registry;
    return registry;
}

std::shared_ptr<SeparateHandle> Find(intptr_t handle) {
    Registry& r = Handles();
    std::lock_guard<std::mutex> lock(r.lock);
    auto it = r.live.find(handle);
    return it == r.live.end() ? nullptr : it->second;
}

std::shared_ptr<SeparateHandle> Take(intptr_t handle) {
    Registry& r = Handles();
    std::lock_guard<std::mutex> lock(r.lock);
    auto it = r.live.find(handle);
    if (it == r.live.end()) return nullptr;
    std::shared_ptr<SeparateHandle> h = std::move(it->second);
    r.live.erase(it);
    return h;
}

intptr_t Start(const RunRequest& r, int32_t command, Direction direction) {
    std::unique_ptr<SeparateHandle> opened;
    if (SeparateOpen(
            SeparateArgs{command, direction, r.first, r.second, r.format, r.options, false},
            opened) != 0) {
        return 0;
    }
    std::shared_ptr<SeparateHandle> h(std::move(opened));
    auto handle = reinterpret_cast<intptr_t>(h.get());
    Registry& reg = Handles();
    std::lock_guard<std::mutex> lock(reg.lock);
    reg.live[handle] = std::move(h);
    return handle;
}

// The end of a streamed run as the host sees it from here on.
int32_t End(SeparateHandle& h, int32_t final) {
    h.over = true;
    h.final = final;
    return final;
}

int32_t Failed(SeparateHandle& h) {
    SeparateFail(h);
    return End(h, -kExitSeparate);
}

// A code the program reports for a failed run: minus an ExitCode.
bool IsFailureCode(int32_t value) {
    return value < 0 && value >= -kExitInternalSuccess;
}

int32_t Stop(intptr_t handle, int32_t command) {
    std::shared_ptr<SeparateHandle> h = Take(handle);
    if (h == nullptr) return 0;
    std::lock_guard<std::mutex> calls(h->calls);
    // A program that never became ready is not waited for any further: it is ended.
    if (!h->failed && SeparateWaitReady(*h)) SeparateTurn(*h, command);
    SeparateClose(*h);
    return 0;
}

int32_t GetBlock(void* buffer, int32_t size, intptr_t handle) {
    std::shared_ptr<SeparateHandle> h = Find(handle);
    if (h == nullptr || h->direction != Direction::From) return 0;
    std::lock_guard<std::mutex> calls(h->calls);
    if (buffer == nullptr || size <= 0) return 0;
    uint8_t* block = h->bytes();
    if (h->pending_at >= h->pending_end) {
        if (h->over) return h->final;
        if (!SeparateWaitReady(*h) || !SeparateTurn(*h, sb::kNextBlock)) return Failed(*h);
        int32_t count = sb::GetInt(block, sb::kCount);
        if (count == 0) return End(*h, 0);
        if (IsFailureCode(count)) return End(*h, count);
        if (count < 0 || count > static_cast<int32_t>(sb::kData.size)) return Failed(*h);
        h->pending_at = 0;
        h->pending_end = count;
    }
    // Never more than the host's buffer holds; what does not fit comes with the next calls.
    int32_t n = std::min(size, h->pending_end - h->pending_at);
    std::memcpy(buffer, block + sb::kData.at + h->pending_at, static_cast<size_t>(n));
    h->pending_at += n;
    return n;
}

int32_t PutBlock(const void* data, int32_t length, intptr_t handle) {
    std::shared_ptr<SeparateHandle> h = Find(handle);
    if (h == nullptr || h->direction != Direction::To) return 0;
    std::lock_guard<std::mutex> calls(h->calls);
    if (h->over) return h->final;
    if (length < 0 || (data == nullptr && length > 0)) return 0;
    if (!SeparateWaitReady(*h)) return Failed(*h);
    uint8_t* block = h->bytes();
    const auto* p = static_cast<const uint8_t*>(data);
    int32_t left = length;
    // A block of length 0 goes over as one empty piece: it tells the program's run that the
    // intermediate data has ended, so that it can finish its document.
    do {
        int32_t piece = std::min(left, static_cast<int32_t>(sb::kData.size));
        if (piece > 0) std::memcpy(block + sb::kData.at, p, static_cast<size_t>(piece));
        sb::SetInt(block, sb::kCount, piece);
        if (!SeparateTurn(*h, sb::kPutBlock)) return Failed(*h);
        // The program leaves its run's answer in the count: minus the code once the run has
        // failed, else anything not negative.
        int32_t answer = sb::GetInt(block, sb::kCount);
        if (answer < 0) return End(*h, IsFailureCode(answer) ? answer : -kExitSeparate);
        p += piece;
        left -= piece;
    } while (left > 0);
    return 0;
}

// Memory running out ends the call with its failure; nothing may cross the export.
template <typename R, typename Call>
R Guarded(R on_failure, Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return on_failure;
    }
}

}  // namespace

intptr_t SeparateStart(const RunRequest& request) {
    return Guarded(intptr_t{0}, [&] { return Start(request, sb::kStartFrom, Direction::From); });
}

intptr_t SeparateStartTo(const RunRequest& request) {
    return Guarded(intptr_t{0}, [&] { return Start(request, sb::kStartTo, Direction::To); });
}

int32_t SeparateGetBlock(void* buffer, int32_t size, intptr_t handle) {
    return Guarded(-kExitNoMemory, [&] { return GetBlock(buffer, size, handle); });
}

int32_t SeparatePutBlock(const void* data, int32_t length, intptr_t handle) {
    return Guarded(-kExitNoMemory, [&] { return PutBlock(data, length, handle); });
}

int32_t SeparateStop(intptr_t handle) {
    return Guarded(0, [&] { return Stop(handle, sb::kStopFrom); });
}

int32_t SeparateStopTo(intptr_t handle) {
    return Guarded(0, [&] { return Stop(handle, sb::kStopTo); });
}

}  // namespace pvx::detail
