#include "reader/open_constructs.h"

#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"

namespace pvx::wp6 {
namespace {

constexpr char kLeftOpen[] =
    "a cross-reference, merge command or table of the document has no end; it was closed where "
    "its text ends";

int NewestIndex(const Wp6Reader& r, ConstructKind kind) {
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
    r.constructs.pop_back();
}

void CloseAbove(Wp6Reader& r, int index) {
    while (static_cast<int>(r.constructs.size()) > index + 1)
        CloseTop(r);
}

}  // namespace

void OpenConstructOf(Wp6Reader& r, ConstructKind kind, int queue) {
    r.constructs.push_back(OpenConstruct{kind, r.text_level, queue});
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
    if (i != -1 && i == static_cast<int>(r.constructs.size()) - 1) r.constructs.pop_back();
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
