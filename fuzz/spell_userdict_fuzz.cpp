// Random command sequences on a user dictionary, with allocations refused at random: opens,
// adds of random words, reads in every order and direction, closes. Whatever fails, nothing
// crashes, leaks or overruns, and a word reported added is read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "engine/memory.h"
#include "scratch_dir.h"
#include "userdict/user_dict.h"

namespace {

using namespace spell::user;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : -1; }
};

struct Refusals {
    uint64_t pattern = 0;
    int calls = 0;
    static bool Filter(size_t, void* p) {
        auto* r = static_cast<Refusals*>(p);
        int bit = r->calls++ % 64;
        return ((r->pattern >> bit) & 1) == 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    Refusals refusals;
    for (int i = 0; i < 8; ++i) {
        int b = in.Byte();
        if (b < 0) break;
        refusals.pattern = (refusals.pattern << 8) | static_cast<uint64_t>(b);
    }
    // Refusals of one allocation in eight at most, so that runs get somewhere.
    refusals.pattern &= 0x0101010101010101ull;
    UserDictState s;
    std::snprintf(s.spill_directory, sizeof s.spill_directory, "%s",
                  fuzzscratch::Dir("vorlin-spell-userdict-fuzz").c_str());
    std::set<std::string> added;
    bool lost = false;
    spell::testing::SetAllocationFilter(&Refusals::Filter, &refusals);
    for (;;) {
        int op = in.Byte();
        if (op < 0) break;
        uint8_t language = (op & 0x80) ? static_cast<uint8_t>(in.Byte() & 0x3F) : 16;
        switch (op & 7) {
            case 0:
                s.command = kOpen;
                s.size = 512 + (in.Byte() & 0xFF) * 64;
                s.growth = (in.Byte() & 0x0F) * 256;
                UserDictCall(nullptr, 0, language, &s);
                break;
            case 1:
            case 2:
            case 3: {
                int length = in.Byte();
                if (length < 0) break;
                length %= 70;
                uint8_t word[80] = {};
                for (int i = 0; i < length; ++i) {
                    int b = in.Byte();
                    word[i] = static_cast<uint8_t>(b < 0 ? 'a' : b);
                }
                s.command = kAdd;
                // A refused copy of the state leaves it as it was: the detail tells only when
                // the call ran.
                s.detail = -1;
                UserDictCall(word, length, language, &s);
                if (s.detail == kContentsLost) lost = true;
                if (s.detail == kAdded && language == 16)
                    added.insert(
                        std::string(reinterpret_cast<char*>(word), static_cast<size_t>(length)));
                break;
            }
            case 4:
                s.command = kStartRead;
                s.read_limit = (op & 0x40) ? s.entry_count : in.Byte();
                s.read_order = (op & 0x20) ? kOrderSorted : kOrderStorage;
                s.read_direction = (op & 0x10) ? kForward : kBackward;
                UserDictCall(nullptr, 0, language, &s);
                break;
            case 5:
            case 6:
                s.command = kNextWord;
                UserDictCall(nullptr, 0, language, &s);
                break;
            default:
                s.command = kClose;
                UserDictCall(nullptr, 0, language, &s);
                added.clear();
                break;
        }
    }
    spell::testing::SetAllocationFilter(nullptr, nullptr);
    // Everything added (and not lost) reads back; a word ends at a NUL inside it.
    if (s.open != 0 && !lost) {
        s.command = kStartRead;
        s.read_limit = s.entry_count;
        s.read_order = kOrderStorage;
        s.read_direction = kForward;
        if (s.table != nullptr && s.table->reading) {
            while (s.table->reading) {
                s.command = kNextWord;
                UserDictCall(nullptr, 0, 16, &s);
            }
            s.command = kStartRead;
        }
        if (UserDictCall(nullptr, 0, 16, &s) == 0) {
            std::set<std::string> read;
            for (;;) {
                s.command = kNextWord;
                if (UserDictCall(nullptr, 0, 16, &s) != 0) break;
                read.insert(reinterpret_cast<const char*>(s.delivered));
            }
            for (const std::string& w : added) {
                std::string cut(w.c_str());
                if (!cut.empty() && read.count(cut) == 0) __builtin_trap();
            }
        }
    }
    s.command = kClose;
    UserDictCall(nullptr, 0, 16, &s);
    return 0;
}
