// A WordPerfect 6 document through the reader inside a real "from" run, its files served from
// memory through the host's file callbacks, and the properties every run must keep: it ends
// normally, with a warning, or refusing damaged input (2, 9 or 16), and every stream it writes
// is well formed (pvxdump's checker finds nothing). For the reader's fuzz targets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pvx/abi.h"
#include "pvx/runtime.h"
#include "reader/wp6_reader.h"
#include "run_internal.h"
#include "stream_check.h"
#include "stream_parser.h"

namespace wp6fuzz {

// Aborting, rather than returning an error, is what makes libFuzzer count a broken property as a
// crash and keep the input that caused it.
inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

// ReadAndCheck passes the text of entry 20 in its request, so the two change together.
inline constexpr plat::StringResource kStrings[] = {
    {20, "WordPerfect 6.1"}, {21, "1"}, {99, "WordPerfect"}};

// The host's files, in memory.
inline std::map<std::string, std::string> g_files;
// Holds the name and not the bytes: each call looks the contents up in g_files, so two handles on
// one file see each other's writes but keep their own positions.
struct Open {
    std::string name;
    int64_t position = 0;
};
// Slots are not reused within a run, so a closed handle stays invalid until ReadAndCheck clears
// the list.
inline std::vector<Open> g_open;  // handle = index + 1; a closed slot has no name

// Mode 1 needs an existing file, mode 2 empties it, and mode 4 starts at its end. Every mode but 1
// creates a missing file.
inline intptr_t HostOpen(const char* name, int32_t mode, int32_t /*tag*/) {
    auto it = g_files.find(name);
    if (mode == 1 && it == g_files.end()) return -1;
    if (mode == 2 || it == g_files.end()) g_files[name].clear();
    g_open.push_back(Open{name, mode == 4 ? static_cast<int64_t>(g_files[name].size()) : 0});
    return static_cast<intptr_t>(g_open.size());
}

// The pointer goes into g_open, so it is good only until the next HostOpen, whose push_back may
// move the slots.
inline Open* Handle(intptr_t h) {
    if (h < 1 || static_cast<size_t>(h) > g_open.size() || g_open[h - 1].name.empty())
        return nullptr;
    return &g_open[static_cast<size_t>(h - 1)];
}

inline int32_t HostRead(intptr_t h, void* buffer, int32_t count) {
    Open* o = Handle(h);
    if (o == nullptr || count < 0) return -1;
    const std::string& data = g_files[o->name];
    // A seek may have gone past the end; without this test the count below would turn negative and
    // become a huge memcpy size.
    if (o->position >= static_cast<int64_t>(data.size())) return 0;
    // A read across the end is cut short: 10 bytes, position 8 and count 5 give 2.
    const auto n = static_cast<int32_t>(
        std::min<int64_t>(count, static_cast<int64_t>(data.size()) - o->position));
    std::memcpy(buffer, data.data() + o->position, static_cast<size_t>(n));
    o->position += n;
    return n;
}

inline int32_t HostWrite(intptr_t h, const void* buffer, int32_t count) {
    Open* o = Handle(h);
    if (o == nullptr || count < 0) return -1;
    std::string& data = g_files[o->name];
    // Writing past the end fills the gap with zeros: 4 bytes, position 6 and count 3 make 9 bytes,
    // with bytes 4 and 5 zero.
    if (static_cast<int64_t>(data.size()) < o->position + count)
        data.resize(static_cast<size_t>(o->position + count));
    std::memcpy(data.data() + o->position, buffer, static_cast<size_t>(count));
    o->position += count;
    return count;
}

inline int32_t HostClose(intptr_t h) {
    Open* o = Handle(h);
    if (o == nullptr) return -1;
    // The empty name marks the slot closed, so a second close gets -1 from Handle.
    o->name.clear();
    return 0;
}

inline int32_t HostSeek(intptr_t h, int32_t offset, int32_t origin) {
    Open* o = Handle(h);
    if (o == nullptr) return -1;
    const int64_t size = static_cast<int64_t>(g_files[o->name].size());
    // Any origin other than 0 or 1 counts from the end: size 100 and offset -10 give 90.
    const int64_t base = origin == 0 ? 0 : origin == 1 ? o->position : size;
    // A refused seek leaves the position as it was.
    if (base + offset < 0) return -1;
    o->position = base + offset;
    return static_cast<int32_t>(o->position);
}

// Succeeds for a missing name too.
inline int32_t HostDelete(const char* name) {
    g_files.erase(name);
    return 0;
}

// A missing file and an empty one both give 0; HostExists tells them apart.
inline int32_t HostSize(const char* name) {
    auto it = g_files.find(name);
    return it == g_files.end() ? 0 : static_cast<int32_t>(it->second.size());
}

inline int32_t HostExists(const char* name, int32_t /*zero*/) {
    return g_files.count(name) != 0 ? 0 : -1;
}

// The casts hide each function's signature from the compiler, so a wrong order or parameter list
// here would still build.
inline const PvxCallback kHostFiles[] = {reinterpret_cast<PvxCallback>(HostOpen),
                                         reinterpret_cast<PvxCallback>(HostRead),
                                         reinterpret_cast<PvxCallback>(HostWrite),
                                         reinterpret_cast<PvxCallback>(HostClose),
                                         reinterpret_cast<PvxCallback>(HostSeek),
                                         reinterpret_cast<PvxCallback>(HostDelete),
                                         reinterpret_cast<PvxCallback>(HostSize),
                                         reinterpret_cast<PvxCallback>(HostExists),
                                         nullptr};

// The filter the targets link: the reader under the name the runs use.
inline const pvx::FilterDescriptor& ReaderFilter() {
    // Built on the first call and kept until exit, so the reference ThisFilter hands out stays
    // valid across runs.
    static const pvx::FilterDescriptor descriptor{
        "PVXFUZZ", 48, pvx::Direction::From, false, pvx::ConvertWp6Document, nullptr, kStrings};
    return descriptor;
}

// Runs the reader on the whole file and checks the run's properties.
inline void ReadAndCheck(const std::string& document) {
    // Files and handles left by the previous input must go, or an old out.int could pass for this
    // run's result.
    g_files.clear();
    g_open.clear();
    g_files["in.wpd"] = document;
    const char* const options[] = {nullptr};
    pvx::detail::RunRequest request{"in.wpd", "out.int",  "WordPerfect 6.1", options,
                                    nullptr,  kHostFiles, nullptr,           nullptr};
    int result = pvx::detail::RunInProcess(pvx::Direction::From, request);
    Require(
        result == 0 || result == 5 || result == 12 || result == 2 || result == 9 || result == 16,
        "the run ends normally, with a warning or refusing damaged input");
    // After a refusal the output isn't examined, since it may be missing or incomplete.
    if (result == 0 || result == 5 || result == 12) {
        auto it = g_files.find("out.int");
        Require(it != g_files.end(), "a good run leaves its stream");
        pvxdump::Parsed parsed = pvxdump::ParseStream(it->second);
        pvxdump::CheckRecords(parsed);
        Require(parsed.problems.empty(), "the stream is well formed");
    }
}

}  // namespace wp6fuzz
