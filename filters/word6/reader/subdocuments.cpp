// The sub-documents of a master document, written as includes where they stand. A
// sub-document's name goes out as the document gives it: no folder of this machine is looked
// into for it, nor written into the output.
#include <vector>

#include "le_bytes.h"
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "structure.h"
#include "word6_shared.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

constexpr int kEntryTail = 8;  // behind each name of the name table
// A position of 4 bytes and 10 bytes of data for each entry, with one more position closing the
// table: three entries take 3 * 14 + 4 = 46 bytes, and (46 - 4) / 14 gives 3 again.
constexpr int kPositionEntry = 14;

struct Subdocuments {
    std::vector<std::vector<char>> names;
    std::vector<int32_t> positions;
    std::vector<bool> written;
    size_t next = 0;
};
pvx::PerRun<Subdocuments> g_subdocuments;

void WriteInclude(size_t n) {
    Subdocuments& d = g_subdocuments.Get();
    // A position without a name still gets its include, with an empty name. The conditional makes
    // a temporary, which the reference keeps alive to the end of the function.
    const std::vector<char>& name = n < d.names.size() ? d.names[n] : std::vector<char>{};
    pvx::CodeBegin(codes::IncludeFile);
    WriteIrTextCounted(name.data(), name.size(), false);
    pvx::CodeEnd();
    d.written[n] = true;
}

}  // namespace

void LoadSubdocuments() {
    Subdocuments& d = g_subdocuments.Get();
    d = Subdocuments{};
    const Word6DocInfo& f = Doc();
    if (f.fcSttbFnm == 0 || f.lcbSttbFnm == 0 || f.fcPlcfwkb == 0 || f.lcbPlcfwkb < 4) return;
    const std::vector<uint8_t> names = ReadTable(f.fcSttbFnm, f.lcbSttbFnm);
    // Names start behind a 2-byte word, each as a length byte, its characters and the tail: a
    // 5-character name at 2 puts the next one at 2 + 1 + 5 + 8 = 16.
    for (size_t at = 2; at < names.size();) {
        size_t length = names[at];
        if (at + 1 + length > names.size()) break;
        d.names.emplace_back(names.begin() + static_cast<long>(at) + 1,
                             names.begin() + static_cast<long>(at + 1 + length));
        at += 1 + length + kEntryTail;
    }
    const size_t count = (f.lcbPlcfwkb - 4) / kPositionEntry;
    const std::vector<uint8_t> positions = ReadTable(f.fcPlcfwkb, f.lcbPlcfwkb);
    for (size_t i = 0; i < count && 4 * i + 4 <= positions.size(); ++i)
        d.positions.push_back(static_cast<int32_t>(U32(&positions[4 * i])));
    d.written.assign(d.positions.size(), false);
}

void FreeSubdocuments() {
    g_subdocuments.Get() = Subdocuments{};
}

// Writes at most one include a call and returns 1 for it, so several due at the same place need
// repeated calls until 0 comes back.
int WriteSubdocIncludeAt(int32_t a) {
    Subdocuments& d = g_subdocuments.Get();
    const size_t count = d.positions.size();
    if (count == 0) return 0;
    const int64_t fcMin = Doc().fcMin;
    // When the list is used up but the text is again at or before the last position, the scan
    // starts over; the written flags keep includes from going out twice.
    if (d.next >= count && a <= fcMin + d.positions[count - 1]) d.next = 0;
    for (; d.next < count; ++d.next) {
        if (d.written[d.next]) continue;
        // Stops at the first unwritten position not yet reached, which relies on ascending
        // positions. They count from fcMin: with fcMin 768, position 100 is due from 868 on.
        if (a < fcMin + d.positions[d.next]) return 0;
        WriteInclude(d.next++);
        return 1;
    }
    return 0;
}

void WriteRemainingSubdocIncludes() {
    Subdocuments& d = g_subdocuments.Get();
    for (size_t i = 0; i < d.positions.size(); ++i)
        if (!d.written[i]) WriteInclude(i);
}

}  // namespace word6::reader
