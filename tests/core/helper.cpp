// A second process for the core's tests: it plays the other side of blocks, locks, events,
// queues and the clock, through vlcore.so as any program of the product would.
//
//   core_test_helper post QUEUE TAG COUNT        puts COUNT messages "TAG-n"
//   core_test_helper take QUEUE                  takes and prints messages until "END"
//   core_test_helper now                         prints the core clock (hundredths)
//   core_test_helper create NUMBER SIZE MS done|pending   makes a block, writes 0x5A at 0,
//                                                ends the creation or not, then stays MS
//                                                (pending: then prints "finishing" and ends it)
//   core_test_helper attach NUMBER SIZE          prints the status and the block's first byte
//   core_test_helper lock NUMBER                 takes the lock at the start of the block,
//                                                prints "locked" and stays until killed
//   core_test_helper signal NUMBER OFFSET        signals the event at OFFSET of the block
//   core_test_helper roundtrip QUEUE REPLY COUNT answers COUNT messages of QUEUE on REPLY
//   core_test_helper pool POOL BLOCK SIZE        attaches the shared pool, prints the first
//                                                byte of BLOCK, allocates SIZE bytes filled
//                                                with 0x77 and prints the new block's handle
//   core_test_helper shared HANDLE TEXT          writes TEXT into the machine-wide block
//   core_test_helper netbfr NETBFR TEXT          writes TEXT into the buffer's payload
//   core_test_helper netenter                    enters the network region, prints "entered"
//                                                and stays until killed
//   core_test_helper send-at-exit DB             registers CoreTerm as an exit handler before
//                                                anything else, mails a note of DB to one name
//                                                (so "mail.box" is kept open) and exits
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vlcore/vlcore.h"

namespace {

int Run(int argc, char** argv) {
    const std::string cmd = argv[1];
    auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
    auto number = [&](int i) {
        return static_cast<uint32_t>(std::strtoul(arg(i).c_str(), nullptr, 0));
    };
    if (cmd == "post") {
        CoreHandle q = 0;
        if (CoreQueueOpen(argv[2], 0, &q) != 0) return 2;
        for (uint32_t i = 0; i < number(4); ++i) {
            std::string m = arg(3) + "-" + std::to_string(i);
            while (CoreQueuePut(q, 0, m.data(), static_cast<uint16_t>(m.size()), 0) ==
                   CORE_ERR_QUEUE_FULL)
                CoreSleep(1);
        }
        return 0;
    }
    if (cmd == "take") {
        CoreHandle q = 0;
        if (CoreQueueOpen(argv[2], 0, &q) != 0) return 2;
        char buffer[300];
        for (;;) {
            uint16_t length = 0;
            CoreStatus s = CoreQueueGet(q, buffer, sizeof buffer, 0, 30000, &length);
            if (s != 0) return 3;
            std::string m(buffer, length);
            if (m == "END") return 0;
            std::printf("%s\n", m.c_str());
        }
    }
    if (cmd == "now") {
        TIMEDATE t;
        CoreTimeNow(&t);
        int64_t v = 0;
        std::memcpy(&v, t.bytes, 8);
        std::printf("%lld\n", static_cast<long long>(v));
        return 0;
    }
    if (cmd == "create") {
        void* p = nullptr;
        CoreStatus s = CoreSharedCreate(nullptr, static_cast<uint16_t>(number(2)), number(3), &p);
        if (s != CORE_SHARED_CREATED) return 2;
        static_cast<uint8_t*>(p)[0] = 0x5A;
        if (arg(5) == "done") CoreSharedCreateDone();
        std::printf("created\n");
        std::fflush(stdout);
        CoreSleep(number(4));
        if (arg(5) != "done") {
            // Said before the creation ends, so that an attacher that waited for the end
            // finds it said.
            std::printf("finishing\n");
            std::fflush(stdout);
            CoreSharedCreateDone();
        }
        return 0;
    }
    if (cmd == "attach") {
        void* p = nullptr;
        CoreStatus s = CoreSharedCreate(nullptr, static_cast<uint16_t>(number(2)), number(3), &p);
        std::printf("%u %u\n", s, p == nullptr ? 0 : static_cast<uint8_t*>(p)[0]);
        return 0;
    }
    if (cmd == "lock") {
        void* p = CoreSharedFind(nullptr, static_cast<uint16_t>(number(2)));
        if (p == nullptr || CoreSharedLock(p) != 0) return 2;
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (cmd == "signal") {
        auto* p = static_cast<uint8_t*>(CoreSharedFind(nullptr, static_cast<uint16_t>(number(2))));
        if (p == nullptr) return 2;
        return CoreEventSignal(p + number(3)) == 0 ? 0 : 3;
    }
    if (cmd == "roundtrip") {
        CoreHandle in = 0, out = 0;
        if (CoreQueueOpen(argv[2], 0, &in) != 0 || CoreQueueOpen(argv[3], 0, &out) != 0) return 2;
        char buffer[300];
        for (uint32_t i = 0; i < number(4); ++i) {
            uint16_t length = 0;
            if (CoreQueueGet(in, buffer, sizeof buffer, 0, 30000, &length) != 0) return 3;
            while (CoreQueuePut(out, 0, buffer, length, 0) == CORE_ERR_QUEUE_FULL)
                CoreSleep(1);
        }
        return 0;
    }
    if (cmd == "pool") {
        CorePool* pool = nullptr;
        if (CorePoolAttach(&pool, number(2)) != 0) return 2;
        const auto* b = static_cast<const uint8_t*>(CorePoolBlockPtr(pool, number(3)));
        uint32_t h = 0;
        if (CorePoolAlloc(pool, number(4), &h) != 0) return 3;
        std::memset(CorePoolBlockPtr(pool, h), 0x77, number(4));
        std::printf("%u %u\n", b != nullptr ? b[0] : 999u, h);
        CorePoolDetach(pool);
        return 0;
    }
    if (cmd == "shared" || cmd == "netbfr") {
        auto* p = cmd == "shared" ? static_cast<uint8_t*>(CoreHandleLock(number(2)))
                                  : CoreNetbfrData(number(2));
        if (p == nullptr) return 2;
        std::memcpy(p, argv[3], std::strlen(argv[3]) + 1);
        if (cmd == "shared") CoreHandleUnlock(number(2));
        return 0;
    }
    if (cmd == "netenter") {
        if (CoreNetEnter() != 0) return 2;
        std::printf("entered\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (cmd == "send-at-exit") {
        // A host that ends the core from an exit handler registered before the core kept its
        // first database: the handler runs after the core's statics have gone.
        std::atexit([] { CoreTerm(); });
        CoreDb db = 0;
        CoreNote note = 0;
        CoreHandle list = 0;
        void* locked = nullptr;
        uint16_t size = 0;
        if (CoreDbOpen(argv[2], &db) != 0 || CoreNoteCreate(db, &note) != 0) return 2;
        if (CoreNoteWriteText(note, "Subject", "at exit", CORE_WHOLE) != 0) return 2;
        if (CoreListCreate(0, 0, 0, &list, &locked, &size) != 0) return 2;
        CoreHandleUnlock(list);
        if (CoreListAppend(list, 0, &size, 0, "Alice Smith", 11) != 0) return 2;
        if (CoreMailSend(note, 0, 0, 0, list, "", nullptr, nullptr, nullptr, nullptr) != 0)
            return 3;
        std::printf("sent\n");
        std::fflush(stdout);
        std::exit(0);  // no CoreTerm before the statics go: the exit handler does it
    }
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    if (CoreInit(argc, argv) != 0) return 70;
    int result = Run(argc, argv);
    CoreTerm();
    return result;
}
