// Random intermediate streams through the WordPerfect 6 writer, each inside a real "to" run,
// and the document it writes back through the WordPerfect 6 reader inside a "from" run.
//
// The first byte picks the options: none, unknown records marked in the text ("/PC"), or
// listed ("/PE"); the rest is the stream. Beyond "no crash, no hang, no sanitizer report",
// the writer's run ends normally, with a warning or with 16 (a wrapper end outside any
// wrapper); a document it leaves begins with the WordPerfect signature, and the reader reads
// it without refusing the format.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pvx/runtime.h"
#include "reader/wp6_reader.h"
#include "scratch_dir.h"
#include "writer/writer_main.h"
#include "writer_run.h"

namespace {

using writerfuzz::EndedWell;
using writerfuzz::ReadFile;
using writerfuzz::Require;
using writerfuzz::WriteFile;

constexpr plat::StringResource kStrings[] = {{20, "WordPerfect 6.1"}, {21, "1"}};

int WriterMain(int argc, char** argv) {
    return pvx::wp6::writer::WriteWp6Document(argc, argv);
}

// One descriptor for both runs: the direction and the routine change between them.
pvx::FilterDescriptor g_descriptor{"PVXFUZZ", 48,      pvx::Direction::To, false, WriterMain,
                                   nullptr,   kStrings};

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-wp6w-fuzz");
}

int Run(pvx::Direction direction, pvx::DocumentRoutine routine, const std::string& first,
        const std::string& second, const std::vector<std::string>& options) {
    g_descriptor.direction = direction;
    g_descriptor.document_routine = routine;
    return writerfuzz::Run(direction, first, second, "1", options);
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    return g_descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string dir = ScratchDir();
    const std::string intermediate = dir + "/in.int";
    const std::string document = dir + "/out.wpd";
    const std::string back = dir + "/back.int";
    const std::string list = dir + "/except.lst";
    const std::vector<std::string> options = writerfuzz::OptionsOfByte(data[0], list);
    WriteFile(intermediate, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    ::unlink(document.c_str());
    ::unlink(back.c_str());
    ::unlink(list.c_str());

    const int written = Run(pvx::Direction::To, WriterMain, intermediate, document, options);
    Require(EndedWell(written) || written == 16, "the writer's run ends normally or with 16");
    if (!EndedWell(written)) return 0;
    const std::string wpd = ReadFile(document);
    Require(wpd.rfind("\xFFWPC", 0) == 0, "the document begins with the signature");

    const int read = Run(pvx::Direction::From, pvx::ConvertWp6Document, document, back, {});
    Require(EndedWell(read), "the reader reads the document without refusing it");
    return 0;
}
