// The process-wide password buffer and hook: they hold the password of the most recently
// opened session that is still open, pass to the previous one when it closes, and are wiped
// and the core's former hook put back only when no session is left.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "records.h"

namespace vlmail {
namespace {

struct Passwords {
    std::mutex mutex;
    // The open sessions in the order of opening, with a copy of each one's password.
    struct Open {
        MailHandle session;
        std::array<char, 256> password;
    };
    std::vector<Open> open;
    char buffer[256] = {};
    void* former_hook = nullptr;
};

Passwords& State() {
    static Passwords* state = new Passwords;
    return *state;
}

void WipeBuffer(char* buffer) {
    volatile char* p = buffer;
    for (int i = 0; i < 256; ++i)
        p[i] = 0;
}

void MailPasswordHook(CoreStatus* result) {
    Passwords& s = State();
    char copy[256];
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        std::memcpy(copy, s.buffer, sizeof copy);
    }
    copy[255] = '\0';
    CoreStatus answer = CorePasswordSupply(result, copy, CoreStrLength(copy));
    WipeBuffer(copy);
    if (result != nullptr) *result = answer;
}

}  // namespace

void PasswordsPush(MailSession* session) {
    Passwords& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    void* previous = CoreSetHook(CORE_HOOK_PASSWORD, reinterpret_cast<void*>(&MailPasswordHook));
    if (s.open.empty()) s.former_hook = previous;
    Passwords::Open entry{session->self, {}};
    std::memcpy(entry.password.data(), session->password, entry.password.size());
    s.open.push_back(entry);
    std::memcpy(s.buffer, session->password, sizeof s.buffer);
}

void PasswordsRemove(MailHandle session) {
    Passwords& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = std::find_if(s.open.begin(), s.open.end(), [session](const Passwords::Open& open) {
        return open.session == session;
    });
    if (it == s.open.end()) return;
    WipeBuffer(it->password.data());
    s.open.erase(it);
    if (s.open.empty()) {
        WipeBuffer(s.buffer);
        CoreSetHook(CORE_HOOK_PASSWORD, s.former_hook);
        s.former_hook = nullptr;
    } else {
        std::memcpy(s.buffer, s.open.back().password.data(), sizeof s.buffer);
    }
}

}  // namespace vlmail
