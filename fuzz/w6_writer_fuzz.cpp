// Intermediate streams through the Word 6 writer, each inside a real "to" run.
//
// The first byte chooses: bit 0 the Macintosh variant, bit 1 whether the rest is taken as the
// stream as it is (for the dictionary's mutations and the seeds) or as a program that builds
// one: records of the catalogue's codes, with parameters of every kind or none (small
// and large decimals, empty ones, hexadecimal bytes, texts with nested character records),
// text between them, and a cut anywhere. Beyond "no crash, no hang, no sanitizer report"
// every run must end with 0, 5 or 12, leave nothing but its document, and the document must
// read as a Word 6 file without a fault, its text ending with a paragraph mark.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doc_reader.h"
#include "pvx/catalogue.h"
#include "pvx/runtime.h"
#include "run_internal.h"
#include "scratch_dir.h"
#include "writer/writer_main.h"

namespace {

void Require(bool ok, const char* what, const std::string& detail = "") {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s %s\n", what, detail.c_str());
    std::abort();
}

constexpr plat::StringResource kStrings[] = {{20, "MS Word for Windows 6.0-7.0"},
                                             {21, "0"},
                                             {22, "MS Word for Macintosh 6.0"},
                                             {23, "0M"},
                                             {60, "DOC"}};

const std::string& ScratchDir() {
    return fuzzscratch::Dir("vorlin-w6w-fuzz");
}

// Every code of the catalogue: those the writer acts on and those it passes over.
const std::vector<int>& Codes() {
    static const std::vector<int> codes = [] {
        std::vector<int> v;
        for (const pvx::CodeInfo& info : pvx::Catalogue())
            v.push_back(info.value);
        return v;
    }();
    return codes;
}

class Program {
  public:
    Program(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    int Next() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void Head(std::string& out, int code) {
    out += '\x1B';
    out += '\x1D';
    for (int i = 0; i < 3; ++i)
        out += pvx::CodeLetter(code, i);
}

void Parameter(std::string& out, Program& p) {
    static const char kHex[] = "0123456789ABCDEF";
    switch (p.Next() % 8) {
        case 0:
            out += std::to_string(p.Next() % 40);
            break;
        case 1: {
            uint32_t v = static_cast<uint32_t>(p.Next()) << 24 |
                         static_cast<uint32_t>(p.Next()) << 16 |
                         static_cast<uint32_t>(p.Next()) << 8 | static_cast<uint32_t>(p.Next());
            out += std::to_string(v);
            break;
        }
        case 2:
            break;  // empty
        case 3: {
            int b = p.Next();
            out += kHex[b >> 4];
            out += kHex[b & 15];
            break;
        }
        case 4: {
            int n = p.Next() % 12;
            for (int i = 0; i < n; ++i)
                out += static_cast<char>('A' + p.Next() % 26);
            break;
        }
        case 5: {  // a character record inside the text
            static const int kNested[] = {pvx::codes::ExtendedCharacter,
                                          pvx::codes::ControlCharacter,
                                          pvx::codes::CodePageCharacter, pvx::codes::BoldOn};
            Head(out, kNested[p.Next() % 4]);
            out += std::to_string(p.Next());
            out += '\x1F';
            out += '\x1E';
            break;
        }
        case 6:
            out += std::to_string(p.Next() % 4);
            break;
        default:
            out += "1";
            break;
    }
    out += '\x1F';
}

std::string Build(Program& p) {
    std::string out;
    const std::vector<int>& codes = Codes();
    while (p.More()) {
        int b = p.Next();
        if (b < 48) {
            int n = 1 + b % 8;
            for (int i = 0; i < n; ++i)
                out += static_cast<char>(b % 3 == 0 ? ' ' : 'a' + p.Next() % 26);
            continue;
        }
        const size_t pick = static_cast<size_t>(p.Next());
        const int code = codes[(pick << 8 | static_cast<size_t>(p.Next())) % codes.size()];
        Head(out, code);
        const int params = p.Next() % 12;
        for (int i = 0; i < params; ++i)
            Parameter(out, p);
        if (b != 0xFF) out += '\x1E';  // 0xFF: the record stays open
    }
    return out;
}

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

}  // namespace

const pvx::FilterDescriptor& pvx::ThisFilter() {
    static const FilterDescriptor descriptor{"PVXFUZZ",
                                             49,
                                             Direction::To,
                                             false,
                                             word6::writer::WriteWord6Document,
                                             word6::writer::Word6ExportCleanup,
                                             kStrings};
    return descriptor;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* variant = (data[0] & 1) != 0 ? "0M" : "0";
    std::string stream;
    if ((data[0] & 2) != 0) {
        stream.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        Program program(data + 1, size - 1);
        stream = Build(program);
    }
    const std::string in = ScratchDir() + "/in.int";
    const std::string out = ScratchDir() + "/out.doc";
    {
        std::ofstream file(in, std::ios::binary | std::ios::trunc);
        file.write(stream.data(), static_cast<std::streamsize>(stream.size()));
    }
    ::unlink(out.c_str());
    const char* options[] = {nullptr};
    pvx::detail::RunRequest request{in.c_str(), out.c_str(), variant, options,
                                    nullptr,    nullptr,     nullptr, nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::To, request);
    Require(result == 0 || result == 5 || result == 12, "the run ends normally or with a warning",
            std::to_string(result));
    Require(Listing(ScratchDir()) == std::vector<std::string>{"out.doc"},
            "the run leaves its document and nothing else");
    std::ifstream file(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    w6test::Document doc = w6test::ReadDocument(bytes);
    Require(doc.error.empty(), "the document reads", doc.error);
    Require(doc.problems.empty(), "the document has no fault",
            doc.problems.empty() ? "" : doc.problems.front());
    Require(!doc.text.empty() && doc.text.back() == '\r', "the text ends with a paragraph mark");
    ::unlink(out.c_str());
    return 0;
}
