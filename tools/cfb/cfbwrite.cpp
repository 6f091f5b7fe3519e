// cfbwrite: a new compound file holding one stream, written through the compound-file
// library and its paged-cache binding (20000-byte pages) as the Word 6 writer writes its
// documents.
//
//   cfbwrite OUT NAME INPUT   OUT holds the stream NAME (1 to 31 bytes; \xHH for a byte)
//                             with the bytes of INPUT
//
// Exit 0; 1 when INPUT cannot be read or OUT cannot be created; 3 when $TMPDIR cannot be
// written in; 4 when OUT cannot be written (it is removed again); 64 for a command line it
// cannot use (OUT the same file as INPUT among them).
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cfb_write.h"
#include "host_signals.h"
#include "names.h"
#include "pvx/cache.h"
#include "pvx/exit_code.h"
#include "pvx/files.h"
#include "tool_run.h"

namespace {

constexpr int32_t kStreamPage = 20000;
constexpr int kCacheSlots = 4;
constexpr size_t kLongestName = 31;
constexpr int kUsage = 64;

// Until the file exists a failure means it cannot be created; after that, written.
bool g_created = false;

void OnError(int /*code*/) {
    cfbtool::EndRun(g_created ? pvx::kExitWriteError : pvx::kExitCannotOpen);
}

int Write(const std::string& out, const std::string& name, const std::string& input) {
    pvx::CacheInit(kCacheSlots, OnError);
    pvx::FileHandle in = pvx::FileOpenMode(input.c_str(), 1);
    if (in == pvx::kNoFile) return pvx::kExitCannotOpen;
    g_created = false;
    cfb::OpenOutputDocfile(out.c_str(), OnError);
    g_created = true;
    int stream = cfb::OpenDocfileStreamCached(name.c_str(), kStreamPage);
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        int32_t n = pvx::FileRead(in, buffer.data(), static_cast<int32_t>(buffer.size()));
        if (n < 0) return pvx::kExitCannotOpen;
        if (n == 0) break;
        if (cfb::DocStreamWrite(stream, buffer.data(), n) != n) return pvx::kExitWriteError;
    }
    pvx::FileClose(in);
    if (cfb::DocStreamClose(stream) != 0) return pvx::kExitWriteError;
    cfb::CloseOutputDocfile();
    pvx::CacheCloseAll();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    host_signals::IgnoreWriteSignals();  // a size limit or a closed pipe is a write error
    if (argc != 4) {
        std::fputs("usage: cfbwrite OUT NAME INPUT\n", stderr);
        return kUsage;
    }
    std::string out = argv[1];
    std::string name = cfbtool::ParseName(argv[2]);
    std::string input = argv[3];
    if (name.empty() || name.size() > kLongestName || name.find('\0') != std::string::npos) {
        std::fputs("cfbwrite: NAME must be 1 to 31 bytes, none of them 0\n", stderr);
        return kUsage;
    }
    struct stat in_stat {
    }, out_stat{};
    if (::stat(input.c_str(), &in_stat) == 0 && ::stat(out.c_str(), &out_stat) == 0 &&
        in_stat.st_dev == out_stat.st_dev && in_stat.st_ino == out_stat.st_ino) {
        std::fputs("cfbwrite: OUT and INPUT are the same file\n", stderr);
        return kUsage;
    }
    int result = cfbtool::RunTool("cfbwrite", pvx::Direction::To, out,
                                  [&] { return Write(out, name, input); });
    if (result == pvx::kExitCannotCreate)
        std::fputs("cfbwrite: no temporary file can be made in $TMPDIR\n", stderr);
    else if (result == pvx::kExitCannotOpen)
        std::fprintf(stderr, "cfbwrite: cannot read %s or create %s\n", input.c_str(), out.c_str());
    else if (result != 0)
        std::fprintf(stderr, "cfbwrite: %s cannot be written (%d)\n", out.c_str(), result);
    return result;
}
