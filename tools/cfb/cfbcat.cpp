// cfbcat: the streams of a compound file, read through the compound-file reader.
//
//   cfbcat --list FILE   each directory entry: number, type, size and path, tab-separated
//   cfbcat FILE PATH     the bytes of the stream PATH on standard output
//
// PATH is names joined by "/", a byte written \xHH ("ObjectPool/_12/\x03PIC"). One name is
// looked up as the reader's CfbReadOpenStream does (the root storage's stream of that name,
// else the first in directory order), several from the root storage down (CfbReadFindStream).
// Exit 0, or the reader's code: 1 the file cannot be opened, 5 no free slot, 8 no memory,
// 9 not a compound file or no such stream; 3 when $TMPDIR cannot be written in, 4 when
// standard output cannot be written, 64 for a command line it cannot use.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cfb_read.h"
#include "host_signals.h"
#include "names.h"
#include "pvx/cache.h"
#include "pvx/exit_code.h"
#include "tool_run.h"

namespace {

constexpr int kCacheSlots = 18;
constexpr int kUsage = 64;

int Usage() {
    std::fputs("usage: cfbcat --list FILE\n       cfbcat FILE PATH\n", stderr);
    return kUsage;
}

void OnError(int code) {
    cfbtool::EndRun(code);
}

const char* TypeName(int type) {
    switch (type) {
        case 0:
            return "empty";
        case 1:
            return "storage";
        case 2:
            return "stream";
        case 5:
            return "root";
        default:
            return "unknown";
    }
}

// Every entry with its path from the root storage down; an entry the tree does not reach is
// shown by its name alone (as a single name, CfbReadOpenStream still finds it).
int List(int file) {
    int count = cfb::CfbReadEntryCount(file);
    std::vector<cfb::CfbEntry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (cfb::CfbReadEntryAt(file, i, entries[static_cast<size_t>(i)]) != 0)
            entries[static_cast<size_t>(i)] = cfb::CfbEntry{};
    }
    auto name_of = [&](int i) {
        const cfb::CfbEntry& e = entries[static_cast<size_t>(i)];
        return cfbtool::EscapeName(e.name, e.name_units < 0 ? 32 : e.name_units);
    };
    std::vector<std::string> paths(static_cast<size_t>(count));
    std::vector<bool> reached(static_cast<size_t>(count), false);
    // Each sibling tree below a storage, each entry once.
    struct Visit {
        int32_t entry;
        std::string parent;
    };
    std::vector<Visit> pending;
    if (count > 0) {
        reached[0] = true;
        paths[0] = name_of(0);
        pending.push_back({entries[0].child, ""});
    }
    while (!pending.empty()) {
        Visit v = pending.back();
        pending.pop_back();
        if (v.entry < 0 || v.entry >= count || reached[static_cast<size_t>(v.entry)]) continue;
        reached[static_cast<size_t>(v.entry)] = true;
        const cfb::CfbEntry& e = entries[static_cast<size_t>(v.entry)];
        std::string path = v.parent.empty() ? name_of(v.entry) : v.parent + "/" + name_of(v.entry);
        paths[static_cast<size_t>(v.entry)] = path;
        pending.push_back({e.right, v.parent});
        pending.push_back({e.left, v.parent});
        if (e.type == 1 || e.type == 5) pending.push_back({e.child, path});
    }
    for (int i = 0; i < count; ++i) {
        const cfb::CfbEntry& e = entries[static_cast<size_t>(i)];
        std::string path = reached[static_cast<size_t>(i)] ? paths[static_cast<size_t>(i)]
                                                           : (e.type == 0 ? "" : name_of(i));
        std::printf("%d\t%s\t%u\t%s\n", i, TypeName(e.type), e.size, path.c_str());
    }
    return 0;
}

int Cat(int file, const std::vector<std::string>& names) {
    int stream = -1;
    if (names.size() == 1) {
        stream = cfb::CfbReadOpenStream(file, names[0].c_str());
    } else {
        std::string path;
        for (const std::string& n : names) {
            path += n;
            path.push_back('\0');
        }
        path.push_back('\0');
        stream = cfb::CfbReadFindStream(file, path.data());
    }
    if (stream < 0) return pvx::kExitWrongFormat;
    std::vector<unsigned char> buffer(1 << 16);
    size_t held = 0;
    bool good = true;
    for (int b = cfb::CfbReadByte(stream); b >= 0; b = cfb::CfbReadByte(stream)) {
        buffer[held++] = static_cast<unsigned char>(b);
        if (held == buffer.size()) {
            good = good && std::fwrite(buffer.data(), 1, held, stdout) == held;
            held = 0;
        }
    }
    good = good && std::fwrite(buffer.data(), 1, held, stdout) == held;
    good = std::fflush(stdout) == 0 && good;
    cfb::CfbReadCloseStream(stream);
    return good ? 0 : pvx::kExitWriteError;
}

const char* Explain(int code) {
    switch (code) {
        case 1:
            return "cannot be opened";
        case 3:
            return "no temporary file can be made in $TMPDIR";
        case 4:
            return "cannot write standard output";
        case 5:
            return "no free stream slot or no room for a chain cache";
        case 8:
            return "out of memory";
        case 9:
            return "not a compound file, or no such stream";
        default:
            return "failed";
    }
}

}  // namespace

int main(int argc, char** argv) {
    host_signals::IgnoreWriteSignals();  // a size limit or a closed pipe is a write error
    bool list = argc == 3 && std::strcmp(argv[1], "--list") == 0;
    if (!list && (argc != 3 || argv[1][0] == '-')) return Usage();
    std::string file_name = argv[list ? 2 : 1];
    std::vector<std::string> names;
    if (!list) {
        names = cfbtool::ParsePath(argv[2]);
        if (names.empty()) return Usage();
    }
    int result = cfbtool::RunTool("cfbcat", pvx::Direction::From, file_name, [&] {
        pvx::CacheInit(kCacheSlots, OnError);
        int file = cfb::CfbReadOpen(file_name.c_str(), OnError);
        int code = list ? List(file) : Cat(file, names);
        cfb::CfbReadClose(file);
        pvx::CacheCloseAll();
        return code;
    });
    if (result != 0) std::fprintf(stderr, "cfbcat: %s: %s\n", file_name.c_str(), Explain(result));
    return result;
}
