// Random intermediate streams through the Tarnly Pro writer, each inside a real "to" run, and
// the document it writes back through the Tarnly Pro reader inside a "from" run.
//
// The first byte picks the options: none, unknown records marked in the text ("/PC"), or
// listed ("/PE"); the rest is the stream. Beyond "no crash, no hang, no sanitizer report",
// the writer's run ends normally or with a warning, its document begins with the header a
// reader recognises and ends with the body's ">", the reader reads it without refusing the
// format, and the reader's stream is well formed: pvxdump's checker finds nothing.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pvx/runtime.h"
#include "reader/tarnly_reader.h"
#include "scratch_dir.h"
#include "stream_check.h"
#include "stream_parser.h"
#include "writer/tarnly_writer.h"
#include "writer_run.h"

namespace {

using writerfuzz::EndedWell;
using writerfuzz::ReadFile;
using writerfuzz::Require;
using writerfuzz::WriteFile;

// The body's CR LF ">" ends the document, or the "[Embedded]" list follows the objects' data
// and the last line, eight digits or more and CR LF, gives the offset of its "[Embedded]" line.
bool EndsWell(const std::string& tny) {
    const size_t list = tny.rfind("\r\n[Embedded]\r\n");
    if (list == std::string::npos)
        return tny.size() >= 3 && tny.compare(tny.size() - 3, 3, "\r\n>") == 0;
    if (tny.size() < 12 || tny.compare(tny.size() - 2, 2, "\r\n") != 0) return false;
    const size_t last = tny.rfind("\r\n", tny.size() - 3) + 2;
    const std::string digits = tny.substr(last, tny.size() - 2 - last);
    if (digits.size() < 8 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return std::stoull(digits) == list + 2;
}

constexpr plat::StringResource kStrings[] = {{20, "Fuzz Tarnly"}, {21, "0"}, {60, "TNY"}};

// One descriptor for both runs: the direction and the routine change between them.
pvx::FilterDescriptor g_descriptor{
    "PVXFUZZ", 33, pvx::Direction::To, true, pvx::TarnlyWriterMain, nullptr, kStrings};

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-tnyw-fuzz");
}

int Run(pvx::Direction direction, pvx::DocumentRoutine routine, const std::string& first,
        const std::string& second, const std::vector<std::string>& options) {
    g_descriptor.direction = direction;
    g_descriptor.later_runtime = direction == pvx::Direction::To;
    g_descriptor.document_routine = routine;
    return writerfuzz::Run(direction, first, second, "0", options);
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    return g_descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string dir = ScratchDir();
    const std::string intermediate = dir + "/in.int";
    const std::string document = dir + "/out.tny";
    const std::string back = dir + "/back.int";
    const std::string list = dir + "/except.lst";
    const std::vector<std::string> options = writerfuzz::OptionsOfByte(data[0], list);
    WriteFile(intermediate, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    ::unlink(document.c_str());
    ::unlink(back.c_str());
    ::unlink(list.c_str());

    const int written =
        Run(pvx::Direction::To, pvx::TarnlyWriterMain, intermediate, document, options);
    Require(EndedWell(written), "the writer's run ends normally or with a warning");
    const std::string tny = ReadFile(document);
    Require(tny.rfind("[ver]\r\n\t4\r\n", 0) == 0, "the document begins with its header");
    Require(EndsWell(tny), "the document ends with the body's end or its list's trailer");

    const int read = Run(pvx::Direction::From, pvx::TarnlyReaderMain, document, back, {});
    Require(EndedWell(read), "the reader reads the document without refusing it");
    pvxdump::Parsed parsed = pvxdump::ParseStream(ReadFile(back));
    pvxdump::CheckRecords(parsed);
    Require(parsed.problems.empty(), "the reader's stream is well formed");
    return 0;
}
