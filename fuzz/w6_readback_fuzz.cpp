// The Word 6 filters' readers of intermediate bytes: the reader's read-back of decimal and
// hexadecimal parameters and of whole records (from a byte queue or the run's input), and the
// writer's text-parameter readers with their character escapes, the decimal push-back among
// them. One program of reads runs three times inside a real run:
// - over the run's buffered input (the intermediate file, a small buffer and push-back store),
// - over a byte queue holding the same bytes (a small block, so that it spills), the writer's
//   readers through the pushed input source and the reader's through the queue itself or -1,
// - when the program holds only the reads a plain model knows (decimal, hexadecimal, record
//   and text skips, the decimal push-back, single bytes), over that model.
// Every read must give the same result, the same text and leave the same rest in all three;
// texts stay within their buffers; nothing but the intermediate file is left behind.
//
// Input: an option byte (bit 0 the Macintosh variant, bits 1-3 the stream buffer, bits 4-6
// the queue block), the number of program bytes less one (low 4 bits), the program, then the
// bytes read. The program repeats until the bytes are used up.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "pvx/runtime.h"
#include "run_internal.h"
#include "scratch_dir.h"
#include "word6_shared.h"

namespace {

void Require(bool ok, const char* what, const std::string& detail = "") {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s %s\n", what, detail.c_str());
    std::abort();
}

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-w6rb-fuzz");
}

enum Op : uint8_t { Decimal, Hex, SkipRecord, Text, Bytes, DropText, UnreadDecimal, OneByte };

constexpr uint32_t kUnreadValues[] = {0, 7, 31, 1234, 65535, 2147483647u, 2147483648u, 4294967295u};

// The buffer a text read is given: 0 to 31 bytes (0 reads nothing for ReadIrText).
int TextSize(uint8_t op) {
    return (op >> 3) & 31;
}

struct Case {
    bool mac = false;
    int32_t stream_buffer = 0;
    int32_t queue_block = 0;
    std::vector<uint8_t> program;
    std::string_view bytes;
};

// The results of one way of reading: for each read its value and text, then the rest.
struct Log {
    std::vector<int64_t> values;
    std::vector<std::string> texts;
    std::string rest;
    bool ended_early = false;  // the run ended inside the reads (past-end limit)
    bool operator==(const Log& o) const {
        return values == o.values && texts == o.texts && rest == o.rest;
    }
};

Case g_case;
Log g_file, g_queue;

// The source of one way: the byte stream (queue -1) or a queue.
struct Source {
    int queue = word6::reader::kRunInput;
    int Get() const { return queue < 0 ? pvx::InByte() : pvx::QueueGet(queue); }
    void Unget(int b) const {
        if (queue < 0)
            pvx::UnreadByte(b);
        else
            pvx::QueueUnget(b, queue);
    }
};

// The reads a model can follow: every op but the two text reads with their escapes.
bool ModelKnows(const std::vector<uint8_t>& program) {
    for (uint8_t op : program)
        if ((op & 7) == Text || (op & 7) == Bytes) return false;
    return true;
}

// Runs the program over source; reader ops take reader_source (the queue, or -1 for what
// the input gives), the writer's readers always read the run's input.
void RunProgram(Log& log, const Source& peek, int reader_source_queue) {
    const std::vector<uint8_t>& program = g_case.program;
    const size_t most_steps = 4 * g_case.bytes.size() + 4 * program.size() + 16;
    int unreads = 0;
    for (size_t step = 0; step < most_steps; ++step) {
        int c = peek.Get();
        if (c == -1) break;
        peek.Unget(c);
        const uint8_t op = program[step % program.size()];
        int source = reader_source_queue;
        if (reader_source_queue >= 0 && (op & 0x80) != 0) source = word6::reader::kRunInput;
        int64_t value = 0;
        std::string text;
        switch (op & 7) {
            case Decimal:
                value = word6::reader::ReadDecimalFrom(source);
                break;
            case Hex:
                value = word6::reader::ReadHexFrom(source);
                break;
            case SkipRecord:
                value = word6::reader::SkipRecordFrom(source);
                break;
            case Text: {
                const int size = TextSize(op);
                std::vector<char> buffer(static_cast<size_t>(size) + 8, '#');
                word6::writer::ReadIrText(size == 0 ? nullptr : buffer.data(), size);
                if (size > 0) {
                    const void* nul = std::memchr(buffer.data(), 0, static_cast<size_t>(size));
                    Require(nul != nullptr, "a text ends with a NUL inside its buffer");
                    text = buffer.data();
                }
                for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
                    Require(buffer[i] == '#', "a text stays inside its buffer");
                break;
            }
            case Bytes: {
                const int size = TextSize(op);
                std::vector<char> buffer(static_cast<size_t>(size) + 8, '#');
                value = word6::writer::ReadIrTextBytes(buffer.data(), size);
                Require(value >= 0 && value <= size, "a byte text fits its buffer");
                for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
                    Require(buffer[i] == '#', "a byte text stays inside its buffer");
                text.assign(buffer.data(), static_cast<size_t>(value));
                break;
            }
            case DropText:
                word6::writer::DropIrText();
                break;
            case UnreadDecimal:
                // Each push-back adds bytes: a program of only these must still end.
                if (++unreads > 64) continue;
                word6::writer::UnreadDecimalParam(kUnreadValues[(op >> 3) & 7]);
                break;
            default:
                value = pvx::InByte();
                break;
        }
        log.values.push_back(value);
        log.texts.push_back(text);
    }
    for (int c; (c = peek.Get()) != -1;)
        log.rest += static_cast<char>(c);
}

// The model: the bytes as a string with a read position; a push-back inserts in front of it.
struct Model {
    std::string bytes;
    size_t at = 0;
    int Get() { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1; }
    void Unget(int b) { bytes.insert(at, 1, static_cast<char>(b)); }
    void Push(const std::string& s) { bytes.insert(at, s); }
};

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void SkipNested(Model& m) {
    for (int depth = 1;;) {
        int c = m.Get();
        if (c == -1) return;
        if (c == pvx::kEsc) ++depth;
        if (c == pvx::kRs && --depth == 0) return;
    }
}

Log RunModel() {
    Log log;
    Model m{std::string(g_case.bytes)};
    const std::vector<uint8_t>& program = g_case.program;
    const size_t most_steps = 4 * g_case.bytes.size() + 4 * program.size() + 16;
    int unreads = 0;
    for (size_t step = 0; step < most_steps && m.at < m.bytes.size(); ++step) {
        const uint8_t op = program[step % program.size()];
        int64_t value = 0;
        switch (op & 7) {
            case Decimal:
            case Hex: {
                const bool hex = (op & 7) == Hex;
                uint32_t v = 0;
                bool digit = false;
                for (;;) {
                    int c = m.Get();
                    if (c == -1) {
                        value = digit ? static_cast<int32_t>(v) : -1;
                        break;
                    }
                    if (c == pvx::kUs) {
                        value = digit || hex ? static_cast<int32_t>(v) : -1;
                        break;
                    }
                    if (c == pvx::kRs) {
                        m.Unget(c);
                        value = digit ? static_cast<int32_t>(v) : -1;
                        break;
                    }
                    int d = hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                    if (d >= 0) {
                        v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
                        digit = true;
                    }
                }
                break;
            }
            case SkipRecord:
                SkipNested(m);
                break;
            case DropText:
                for (;;) {
                    int c = m.Get();
                    if (c == -1 || c == pvx::kUs) break;
                    if (c == pvx::kRs) {
                        m.Unget(c);
                        break;
                    }
                    if (c == pvx::kEsc) {
                        m.Get();
                        m.Get();
                        m.Get();
                        if (m.Get() == -1) break;
                        SkipNested(m);
                    }
                }
                break;
            case UnreadDecimal:
                if (++unreads > 64) continue;
                m.Push(std::to_string(kUnreadValues[(op >> 3) & 7]) + '\x1F');
                break;
            default:
                value = m.Get();
                break;
        }
        log.values.push_back(value);
        log.texts.emplace_back();
    }
    log.rest = m.bytes.substr(m.at);
    return log;
}

std::string Input() {
    return ScratchDir() + "/in.int";
}

int ReadOverFile(int argc, char** argv) {
    pvx::ParseOptions(argc - 2, argv + 2);
    g_file.ended_early = true;
    pvx::FileHandle in = pvx::FileOpenMode(Input().c_str(), 1);
    Require(in != pvx::kNoFile, "the intermediate file opens");
    Require(pvx::StreamOpen(in, pvx::kNoFile, g_case.stream_buffer) == 0, "the stream opens");
    RunProgram(g_file, Source{}, word6::reader::kRunInput);
    g_file.ended_early = false;
    pvx::StreamClose();
    pvx::FileClose(in);
    return 0;
}

int ReadOverQueue(int argc, char** argv) {
    pvx::ParseOptions(argc - 2, argv + 2);
    pvx::FileHandle in = pvx::FileOpenMode(Input().c_str(), 1);
    Require(pvx::StreamOpen(in, pvx::kNoFile, 256) == 0, "the stream opens");
    const int q = pvx::QueueNew(g_case.queue_block);
    Require(q >= 0, "a queue");
    pvx::QueuePutBytes(q, reinterpret_cast<const uint8_t*>(g_case.bytes.data()),
                       static_cast<int32_t>(g_case.bytes.size()));
    word6::writer::PushInputSource(q);
    RunProgram(g_queue, Source{q}, q);
    word6::writer::PopInputSource();
    pvx::QueueFree(q);
    pvx::StreamClose();
    pvx::FileClose(in);
    return 0;
}

int (*g_routine)(int, char**) = ReadOverFile;

int Routine(int argc, char** argv) {
    return g_routine(argc, argv);
}

constexpr plat::StringResource kStrings[] = {{20, "MS Word for Windows 6.0-7.0"},
                                             {21, "0"},
                                             {22, "MS Word for Macintosh 6.0"},
                                             {23, "0M"},
                                             {60, "DOC"}};

std::vector<std::string> Listing() {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(ScratchDir().c_str())) {
        while (const dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

int Run(int (*routine)(int, char**)) {
    g_routine = routine;
    const std::string in = Input();
    const std::string out = ScratchDir() + "/out.doc";
    const char* options[] = {nullptr};
    pvx::detail::RunRequest request{in.c_str(), out.c_str(), g_case.mac ? "0M" : "0",
                                    options,    nullptr,     nullptr,
                                    nullptr,    nullptr};
    return pvx::detail::RunInProcess(pvx::Direction::To, request);
}

std::string Show(const Log& log) {
    std::string s;
    for (size_t i = 0; i < log.values.size(); ++i)
        s += std::to_string(log.values[i]) + "[" + log.texts[i] + "] ";
    return s + "rest " + std::to_string(log.rest.size());
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVXFUZZ", 49,      Direction::To, false,
                                             Routine,   nullptr, kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static constexpr int32_t kStreamBuffers[] = {1, 2, 7, 16, 64, 256, 1024, 4096};
    static constexpr int32_t kQueueBlocks[] = {2, 3, 16, 64, 128, 300, 1024, 65536};
    g_case.mac = (data[0] & 1) != 0;
    g_case.stream_buffer = kStreamBuffers[(data[0] >> 1) & 7];
    g_case.queue_block = kQueueBlocks[(data[0] >> 4) & 7];
    const size_t count = std::min<size_t>(1 + (data[1] & 15), size - 2);
    g_case.program.assign(data + 2, data + 2 + count);
    g_case.bytes =
        std::string_view(reinterpret_cast<const char*>(data + 2 + count), size - 2 - count);
    // Every spill is a file write: at most about 16 of them for one case.
    g_case.queue_block =
        std::max<int32_t>(g_case.queue_block, static_cast<int32_t>(g_case.bytes.size() / 8));
    {
        std::ofstream f(Input(), std::ios::binary | std::ios::trunc);
        f.write(g_case.bytes.data(), static_cast<std::streamsize>(g_case.bytes.size()));
    }
    g_file = Log{};
    g_queue = Log{};
    const int file_result = Run(ReadOverFile);
    const int queue_result = Run(ReadOverQueue);
    Require(queue_result == 0, "the reads over a queue end normally", std::to_string(queue_result));
    // Only the buffered input counts reads past its end: it warns (5) after a few and ends
    // the run after more; a run ended there has no rest to compare.
    Require(file_result == 0 || file_result == 5,
            "the reads over the input end normally or at the input's end",
            std::to_string(file_result));
    if (!g_file.ended_early)
        Require(g_file == g_queue, "the input and the queue read alike",
                Show(g_file) + " | " + Show(g_queue));
    if (ModelKnows(g_case.program)) {
        Log model = RunModel();
        Require(model == g_queue, "the reads follow the model",
                Show(model) + " | " + Show(g_queue));
    }
    Require(Listing() == std::vector<std::string>{"in.int"}, "nothing but the input is left");
    return 0;
}
