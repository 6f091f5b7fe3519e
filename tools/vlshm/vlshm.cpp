// vlshm: the core's machine-wide objects of a namespace.
//
//   vlshm list [NS]                   one line per object: kind, name, size, in use or not
//   vlshm dump KIND NAME [NS]         the object's bytes in hexadecimal (KIND: block, named,
//                                     queue, registry)
//   vlshm clean NS                    removes every object of the namespace NS
// NS defaults to VLCORE_NS.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vlcore/vlcore.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: vlshm list [NS] | dump KIND NAME [NS] | clean NS\n");
    return 64;
}

int Fail(const char* what, CoreStatus status) {
    char text[256];
    CoreErrorText(status, text, sizeof text);
    std::fprintf(stderr, "vlshm: %s: %s (status %u)\n", what, text, CORE_STATUS_CODE(status));
    return 1;
}

void Print(void*, const char* kind, const char* name, uint32_t size, int in_use) {
    std::printf("%-8s %-32s %8u %s\n", kind, name, size, in_use ? "in use" : "unused");
}

void HexDump(const std::vector<unsigned char>& bytes) {
    for (size_t at = 0; at < bytes.size(); at += 16) {
        std::printf("%08zx ", at);
        for (size_t i = at; i < at + 16 && i < bytes.size(); ++i)
            std::printf(" %02x", bytes[i]);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    if (cmd == "list") {
        const char* ns = argc > 2 ? argv[2] : nullptr;
        CoreStatus s = CoreNamespaceObjects(ns, Print, nullptr);
        return s == 0 ? 0 : Fail("list", s);
    }
    if (cmd == "clean") {
        if (argc != 3) return Usage();
        uint32_t removed = 0;
        CoreStatus s = CoreNamespaceClean(argv[2], &removed);
        if (s != 0) return Fail(argv[2], s);
        std::printf("removed %u\n", removed);
        return 0;
    }
    if (cmd == "dump") {
        if (argc < 4) return Usage();
        const char* ns = argc > 4 ? argv[4] : nullptr;
        uint32_t length = 0;
        CoreStatus s = CoreNamespaceDump(ns, argv[2], argv[3], nullptr, 0, &length);
        if (s != 0) return Fail(argv[3], s);
        std::vector<unsigned char> bytes(length);
        s = CoreNamespaceDump(ns, argv[2], argv[3], bytes.data(), length, &length);
        if (s != 0) return Fail(argv[3], s);
        HexDump(bytes);
        return 0;
    }
    return Usage();
}
