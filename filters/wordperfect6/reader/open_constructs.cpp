#include "reader/open_constructs.h"

#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"

namespace pvx::wp6 {
namespace {

constexpr char kLeftOpen[] =
    "a cross-reference, merge command or table of the document has no end; it was closed where "
    "its text ends";

int32_t& OpenCount(Wp6Reader& r, int level, ConstructKind kind) {
    const auto at = static_cast<size_t>(level < 0 ? 0 : level);
    if (r.constructs_open.size() <= at) r.constructs_open.resize(at + 1, {0, 0, 0});
    return r.constructs_open[at][static_cast<size_t>(kind)];
}

bool AnyOpen(const Wp6Reader& r, ConstructKind kind) {
    const auto at = static_cast<size_t>(r.text_level < 0 ? 0 : r.text_level);
    return at < r.constructs_open.size() && r.constructs_open[at][static_cast<size_t>(kind)] > 0;
}

// Pops the top entry, keeping the counts.
void PopTop(Wp6Reader& r) {
    const OpenConstruct& top = r.constructs.back();
    --OpenCount(r, top.level, top.kind);
    if (top.kind == ConstructKind::Reference && top.queue != -1) --r.diverted_references;
    r.constructs.pop_back();
}

// The levels of the stack never fall from its bottom to its top, so an open construct of the
// kind in the current text lies above everything a walk passes, and a walk that finds it
// closes what it passed; one that would find nothing is not made.
int NewestIndex(const Wp6Reader& r, ConstructKind kind) {
    if (!AnyOpen(r, kind)) return -1;
    for (int i = static_cast<int>(r.constructs.size()) - 1; i >= 0; --i) {
        const OpenConstruct& c = r.constructs[static_cast<size_t>(i)];
        if (c.level < r.text_level) return -1;
        if (c.kind == kind && c.level == r.text_level) return i;
    }
    return -1;
}

// Closes the construct on top of the stack.
void CloseTop(Wp6Reader& r) {
    const OpenConstruct top = r.constructs.back();
    switch (top.kind) {
        case ConstructKind::Reference:
            FinishCrossReference(r, top.queue);
            break;
        case ConstructKind::MergeText:
            OutByte(kUs);
            CodeEnd();
            break;
        case ConstructKind::Table:
            FinishTable(r);
            break;
    }
    // The closers leave the entry for this routine to remove.
    PopTop(r);
}

void CloseAbove(Wp6Reader& r, int index) {
    while (static_cast<int>(r.constructs.size()) > index + 1)
        CloseTop(r);
}

}  // namespace

void OpenConstructOf(Wp6Reader& r, ConstructKind kind, int queue) {
    r.constructs.push_back(OpenConstruct{kind, r.text_level, queue});
    ++OpenCount(r, r.text_level, kind);
    if (kind == ConstructKind::Reference && queue != -1) ++r.diverted_references;
}

const OpenConstruct* FindConstruct(const Wp6Reader& r, ConstructKind kind) {
    const int i = NewestIndex(r, kind);
    return i == -1 ? nullptr : &r.constructs[static_cast<size_t>(i)];
}

bool CloseConstruct(Wp6Reader& r, ConstructKind kind) {
    const int i = NewestIndex(r, kind);
    if (i == -1) return false;
    CloseAbove(r, i);
    CloseTop(r);
    return true;
}

bool CloseConstructsAfter(Wp6Reader& r, ConstructKind kind) {
    const int i = NewestIndex(r, kind);
    if (i == -1) return false;
    CloseAbove(r, i);
    return true;
}

void DropConstruct(Wp6Reader& r, ConstructKind kind) {
    const int i = NewestIndex(r, kind);
    if (i != -1 && i == static_cast<int>(r.constructs.size()) - 1) PopTop(r);
}

void CloseConstructsOfText(Wp6Reader& r) {
    bool closed = false;
    while (!r.constructs.empty() && r.constructs.back().level >= r.text_level) {
        CloseTop(r);
        closed = true;
    }
    if (closed) Warn(kExitWarningDamaged, kLeftOpen);
}

}  // namespace pvx::wp6
