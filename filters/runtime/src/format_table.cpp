// Format variants: display names and version codes from the filter's string table.
#include "pvx/format_table.h"

#include <atomic>

#include "format_table_internal.h"
#include "pvx/filter.h"

namespace pvx {
namespace {

std::atomic<int> g_language{0};
// The table a format side loaded with LoadFormatTable; kept out of run memory, so that
// information queries between runs never touch a run's blocks.
detail::FormatList g_table;

}  // namespace

namespace detail {

std::string LoadFilterString(unsigned id, int max_length) {
    std::string buffer(static_cast<size_t>(max_length) + 1, '\0');
    int32_t n = plat::LoadString(ThisFilter().strings, id, buffer.data(), max_length + 1);
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

FormatList LoadFormats() {
    FormatList list;
    const int language = g_language.load();
    for (unsigned i = 0; i < kMaxVariants; ++i) {
        std::string name;
        if (language > 0) name = LoadFilterString(81 + 20 * static_cast<unsigned>(language) + i);
        if (name.empty()) name = LoadFilterString(20 + 2 * i);
        if (name.empty()) break;
        std::string code = LoadFilterString(21 + 2 * i);
        if (code.empty()) break;
        list.push_back(FormatEntry{std::move(name), std::move(code)});
    }
    return list;
}

}  // namespace detail

int LoadFormatTable() {
    g_table = detail::LoadFormats();
    return static_cast<int>(g_table.size());
}

void FreeFormatTable() {
    g_table.clear();
}

int FormatCount() {
    return static_cast<int>(g_table.size());
}

const char* FormatName(int index) {
    if (index < 0 || index >= FormatCount()) return nullptr;
    return g_table[static_cast<size_t>(index)].name.c_str();
}

const char* FormatCode(int index) {
    if (index < 0 || index >= FormatCount()) return nullptr;
    return g_table[static_cast<size_t>(index)].code.c_str();
}

int CheckFormatName(const char*, const char*) {
    return 0;
}

int LanguageIndex() {
    return g_language.load();
}

namespace detail {
void SetLanguageIndex(int language) {
    g_language = language;
}
}  // namespace detail

}  // namespace pvx
