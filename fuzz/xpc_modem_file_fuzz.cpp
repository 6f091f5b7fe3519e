// Random modem command files through the compiler: every compiled block is read back entry by
// entry (each within the block, chains only forward) and given back; the block never exceeds
// 64 KB and the pool stays whole. The same bytes then go as modem output through the response
// matcher, and as numbers through the dial check and the dial command.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "include/vlxpc.h"
#include "modem/modem_files.h"
#include "modem/responses.h"
#include "platform/object_namespace.h"
#include "platform/shared_block.h"
#include "scratch_dir.h"
#include "vlcore/vlcore.h"

namespace {

using namespace xpc;

uint32_t g_port = 0;
std::string g_file;

int32_t NoSettings(const char*) {
    return 0;
}

void RemoveObjects() {
    plat::SharedBlock::Remove(plat::NamespacedName("XPC_SDS"));
    plat::SharedBlock::Remove(plat::NamespacedName("vlxpc.so"));
    CorePoolRemove(0x94011430u);
    CorePoolRemove(0x94000001u);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string ns = "xpcmfuzz" + std::to_string(::getpid());
    ::setenv("VLCORE_NS", ns.c_str(), 1);
    const std::string dir = fuzzscratch::Dir("xpcmodem");
    ::setenv("VLCORE_DATA", dir.c_str(), 1);
    ::setenv("VLCORE_LOG", dir.c_str(), 1);
    g_file = dir + "/f.mdm";
    Proc().ini_number = NoSettings;
    Proc().trace_sink = [](const char*) {};
    std::atexit(RemoveObjects);
    const char* params[] = {"COM1", "1", "0", "0", "0"};
    if (XPC_Init(0, 0, "COM1", 0, 0, "vlxpc.so", 5, params, &g_port) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = ::open(g_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    ::close(fd);
    ::unlink((fuzzscratch::Dir("xpcmodem") + "/vorlin.log").c_str());
    if (Enter_Port(g_port, false) != 0) std::abort();
    if (Find_Script(0, "f.mdm") == 0) {
        const uint16_t index = ModemFileIndex(false);
        if (CoreHandleSize(Proc().sds->modem_handles[index]) > 65535) std::abort();
        const uint16_t slots[4] = {kCommandSlots, kResponseSlots, kAttributeSlots, 1};
        for (uint16_t section = 0; section < 4; ++section)
            for (uint16_t slot = 0; slot < slots[section]; ++slot) {
                ModemEntry e;
                for (uint16_t n = 0; Get_ModemEntry(index, section, slot, n, &e); ++n)
                    if (std::string(e.text1).size() > 255 || std::string(e.text2).size() > 255)
                        std::abort();
            }
        char text[257];
        for (uint16_t slot = 0; slot < kCommandSlots; ++slot)
            Get_ModemText(false, 0, slot, 0, text, sizeof text);
        // The same bytes as modem output: every line classified by the file just compiled,
        // and dialled when it passes the check.
        const std::string all(reinterpret_cast<const char*>(data), size);
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find_first_of("\r\n", at);
            if (end == std::string::npos) end = all.size();
            const std::string line = all.substr(at, end - at < 40 ? end - at : 40);
            const ResponseMatch m = Match_Response(index, line);
            if (m.code > kNoMatch) std::abort();
            Match_Identity(index, line);
            if (Check_DialText(line, "") &&
                Build_DialCommand(index, true, (size & 1) != 0, line, line).size() > 256)
                std::abort();
            at = end + 1;
        }
        Release_Script(0);
        if (Proc().sds->modem_handles[index] != 0) std::abort();
    }
    Leave_Port();
    if (!Proc().pool->Check()) {
        std::fprintf(stderr, "pool damaged\n");
        std::abort();
    }
    return 0;
}
