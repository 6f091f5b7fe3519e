/*
 * Runs a function on a POSIX thread with a chosen stack size. The new thread works on the function
 * stored in Impl, so that must outlive it; the destructor joins first for this reason.
 */
#include "platform/thread.h"

#include <limits.h>
#include <pthread.h>

namespace plat {

struct Thread::Impl {
    pthread_t id{};
    bool joined = false;
    std::function<void()> body;
};

namespace {

void* Trampoline(void* arg) {
    auto* body = static_cast<std::function<void()>*>(arg);
    (*body)();
    return nullptr;
}

}  // namespace

std::unique_ptr<Thread> Thread::Start(size_t stack_size, std::function<void()> body) {
    // Everything is in place before the thread exists: nothing can fail once it runs.
    auto impl = std::make_unique<Impl>();
    impl->body = std::move(body);
    impl->joined = true;  // nothing to join unless the thread starts
    std::unique_ptr<Thread> thread(new Thread(std::move(impl)));
    Impl& t = *thread->impl_;
    pthread_attr_t attr;
    if (::pthread_attr_init(&attr) != 0) return nullptr;
    const auto minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
    // pthread_attr_setstacksize refuses anything below the minimum.
    if (stack_size < minimum) stack_size = minimum;
    bool ok = ::pthread_attr_setstacksize(&attr, stack_size) == 0 &&
              ::pthread_create(&t.id, &attr, Trampoline, &t.body) == 0;
    ::pthread_attr_destroy(&attr);
    // The Thread is destroyed here with joined still true, so pthread_join is not called on an id
    // that was never set.
    if (!ok) return nullptr;
    t.joined = false;
    return thread;
}

Thread::Thread(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Thread::~Thread() {
    Join();
}

void Thread::Join() {
    // A repeated Join returns at once, as when the destructor follows an explicit call.
    if (impl_ == nullptr || impl_->joined) return;
    ::pthread_join(impl_->id, nullptr);
    impl_->joined = true;
}

}  // namespace plat
