// Finding and running sibling filters, and the parent block they report into.
#include "pvx/siblings.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/modules.h"
#include "pvx/files.h"
#include "pvx/options.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "run_state.h"
#include "shared_record.h"
#include "siblings_internal.h"

namespace pvx {
namespace {

ReportedSizes g_reported;

// The names a sibling may have, tried in this order: the graphics letter "G" or the document
// letter "W" with three digits and "32W", then the family prefixes with at least two digits.
struct NameForm {
    const char* prefix;  // null: "G" for graphics filters, "W" for document filters
    int digits;
    const char* tail;
    bool graphics_only;
};
constexpr NameForm kNameForms[] = {
    {nullptr, 3, "32W.DLL", false}, {"W", 3, "32W.DLL", true}, {"PVX", 2, ".DLL", false},
    {"DVX", 2, ".DLL", false},      {"YTR", 2, ".DLL", false}, {"VPVX", 2, ".DLL", false},
    {"VDVX", 2, ".DLL", false},
};

// Filter numbers that can name a file at all; anything else has no sibling.
constexpr int kMaxFilterNumber = 9999;

std::string SiblingName(const NameForm& form, int number, int direction) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", form.digits, number);
    std::string name = form.prefix != nullptr ? form.prefix : IsGraphicsFilter(number) ? "G" : "W";
    name += digits;
    name += direction == 0 ? 'F' : 'T';
    name += form.tail;
    return FilterDirectory() + plat::LibraryFileName(name);
}

// A library loaded for one call and unloaded after it.
class LoadedLibrary {
  public:
    explicit LoadedLibrary(const std::string& path) : handle_(plat::LoadLibrary(path.c_str())) {}
    ~LoadedLibrary() { plat::FreeLibrary(handle_); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    bool Loaded() const { return handle_ != nullptr; }
    void* Find(const char* name) const { return plat::GetProcAddress(handle_, name); }

  private:
    plat::ModuleHandle handle_;
};

// The parent block of one sibling call: live while the sibling runs, holding what the run's
// parent block held before, and read back into it afterwards.
class ParentBlock {
  public:
    ParentBlock() : address_(detail::SharedRecordCreate(detail::SharedRecordKind::ParentBlock, 0)) {
        if (address_ != 0)
            detail::SharedRecordWriteInts(address_, g_reported.first, g_reported.second);
    }
    ~ParentBlock() {
        detail::SharedRecordView view;
        if (detail::SharedRecordRead(address_, detail::SharedRecordKind::ParentBlock, view)) {
            g_reported = ReportedSizes{view.first, view.second};
        }
        detail::SharedRecordRelease(address_);
    }
    ParentBlock(const ParentBlock&) = delete;
    ParentBlock& operator=(const ParentBlock&) = delete;
    uint32_t address() const { return address_; }

  private:
    uint32_t address_;
};

using SiblingExport = int32_t (*)(const char*, const char*, const char*, const char* const*,
                                  PvxProgressFn, const PvxCallback*);
using SiblingInstanceExport = int32_t (*)(void*, const char*, const char*, const char*,
                                          const char* const*, PvxProgressInstFn,
                                          const PvxCallback*);

}  // namespace

namespace detail {

std::vector<PvxCallback> HandedOnCallbacks() {
    std::vector<PvxCallback> table;
    if (!g_run.ifs_mode) return table;
    for (PvxCallback slot : g_run.ifs) {
        if (slot == nullptr) break;
        table.push_back(slot);
    }
    table.push_back(nullptr);
    return table;
}

}  // namespace detail

int InByteSource() {
    return InByte();
}

void OutByteSink(int byte) {
    OutByte(byte);
}

std::string FilterDirectory() {
    std::string path = plat::ModuleFileName(reinterpret_cast<const void*>(&FilterDirectory));
    // A program's own name may come back relative, or bare when it was found on the path.
    if (path.find('/') == std::string::npos) path = "/proc/self/exe";
    if (char* real = realpath(path.c_str(), nullptr); real != nullptr) {
        path = real;
        std::free(real);
    }
    size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

int FindSiblingFilter(std::string& result, int number, int direction) {
    result.clear();
    if (number < 0 || number > kMaxFilterNumber) return -1;
    for (const NameForm& form : kNameForms) {
        if (form.graphics_only && !IsGraphicsFilter(number)) continue;
        result = SiblingName(form, number, direction);
        if (FileMissing(result.c_str()) == 0) return 0;
    }
    return -1;
}

int SiblingFilterExists(int number, int direction) {
    std::string path;
    return FindSiblingFilter(path, number, direction);
}

int RunSiblingFilterResult(int number, int direction, const char* first, const char* second,
                           const char* format) {
    std::string path;
    if (FindSiblingFilter(path, number, direction) != 0) return -1;
    std::vector<PvxCallback> callbacks = detail::HandedOnCallbacks();
    const PvxCallback* table = callbacks.empty() ? nullptr : callbacks.data();

    ParentBlock parent;
    char address[9];
    detail::AddressText(parent.address(), address);
    const RunOptions& o = Options();
    std::string gex = std::string("/GEX") + address;
    std::string gs = "/GS" + std::to_string(o.gs_first) + ":" + std::to_string(o.gs_second);
    std::vector<const char*> options = {gex.c_str(), gs.c_str()};
    if (o.keep_intermediate) options.push_back("/DT");
    options.push_back(nullptr);

    LoadedLibrary library(path);
    if (!library.Loaded() || library.Find("PLXGetInfo") == nullptr) return -1;
    PvxProgressFn progress = SubDisplayCallback();
    void* instance = detail::g_run.instance;
    if (ThisFilter().later_runtime && instance != nullptr) {
        auto run = reinterpret_cast<SiblingInstanceExport>(
            library.Find(direction == 0 ? "iPLXfromIFS" : "iPLXtoIFS"));
        if (run == nullptr) return -1;
        // The instance form calls its progress callback with the instance first, which a
        // registered sub-display callback does not take.
        return run(instance, first, second, format, options.data(), nullptr, table);
    }
    auto run =
        reinterpret_cast<SiblingExport>(library.Find(direction == 0 ? "PLXfromIFS" : "PLXtoIFS"));
    if (run == nullptr) return -1;
    return run(first, second, format, options.data(), progress, table);
}

int RunSiblingFilter(int number, int direction, const char* first, const char* second,
                     const char* format) {
    return RunSiblingFilterResult(number, direction, first, second, format) == 0 ? 0 : 1;
}

ReportedSizes ReportedSizesGet() {
    return g_reported;
}

void ClearReportedSizes() {
    g_reported = ReportedSizes{};
}

int SetParentBlock(const char* text) {
    // The "/GEX" form of option parsing reads the digits; its continuation state is kept.
    RunOptions& o = Options();
    int continuation = o.continuation_mode;
    ParseOption((std::string("/GEX") + (text != nullptr ? text : "")).c_str());
    o.continuation_mode = continuation;
    return 0;
}

int ReportToParent(int32_t first, int32_t second) {
    uint32_t address = Options().parent_block;
    if (address != 0) detail::SharedRecordWriteInts(address, first, second);
    return 0;
}

uint32_t RegisterSubDisplay(PvxProgressFn callback) {
    if (callback == nullptr) return 0;
    return detail::SharedRecordCreate(detail::SharedRecordKind::Progress,
                                      reinterpret_cast<uintptr_t>(callback));
}

void ReleaseSubDisplay(uint32_t value) {
    detail::SharedRecordRelease(value);
}

std::string SubDisplayText(uint32_t value) {
    char text[9];
    detail::AddressText(value, text);
    return text;
}

PvxProgressFn SubDisplayCallback() {
    detail::SharedRecordView view;
    if (!detail::SharedRecordRead(SubDisplayValue(), detail::SharedRecordKind::Progress, view)) {
        return nullptr;
    }
    return reinterpret_cast<PvxProgressFn>(view.callback);
}

}  // namespace pvx
