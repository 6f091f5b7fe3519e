// Sub-documents (included files), merge commands, comments and hidden text.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/files.h"
#include "pvx/options.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/siblings.h"
#include "pvx/stream.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/open_constructs.h"
#include "reader/packet_stream.h"
#include "reader/text_loop.h"
#include "shared/output_blocks.h"

namespace pvx::wp6 {
namespace {

constexpr int32_t kSubdocumentQueueSize = 1024;
constexpr int kTextFile = 4;
constexpr int kGraphicFile = 2;

struct MergeRow {
    int subgroup;
    int code;
    bool opens;  // the record takes the text up to the closing function
};

constexpr MergeRow kMergeRows[] = {
    {5, codes::MergeCommand5, false},        {10, codes::MergeCommand10, false},
    {13, codes::MergeCommand13, false},      {16, codes::MergeCommand16, false},
    {19, codes::MergeCommand19, false},      {20, codes::MergeCommand28, false},
    {28, codes::MergeCommand28, false},      {25, codes::MergeCommand25, false},
    {48, codes::MergeCommandText48, true},   {104, codes::MergeCommandText48, true},
    {60, codes::MergeCommandText60, true},   {62, codes::MergeCommandText62, true},
    {100, codes::MergeCommandText100, true}, {122, codes::MergeCommandText122, true},
    {124, codes::MergeCommandText124, true}, {142, codes::MergeCommandText142, true},
};

bool ClosesMergeText(int subgroup) {
    switch (subgroup) {
        case 49:
        case 61:
        case 63:
        case 101:
        case 105:
        case 123:
        case 125:
        case 143:
            return true;
        default:
            return false;
    }
}

// One sub-document packet: the children it lists (odd types) and the file name.
struct SubdocumentPacket {
    std::vector<int32_t> children;
    std::string name;
};

std::optional<SubdocumentPacket> ReadSubdocumentPacket(Wp6Reader& r, const Wp6QueuedPacket& p) {
    PacketScope scope(r, p.offset, p.size);
    if (!scope.open()) return std::nullopt;
    SubdocumentPacket s;
    if ((p.type & 1) != 0) {
        const int32_t n = ReadWp6Int16();
        for (int32_t i = 0; i < n; ++i) {
            const int32_t id = ReadWp6Int16();
            if (id == -1) break;
            s.children.push_back(id);
        }
        SkipWp6Bytes(2 * int64_t{std::max<int32_t>(n, 0)});
    }
    s.name = ReadWp6String();
    return s;
}

// The record of one file the document names. The file is looked for only where a document
// may name files (inside its own directory; an absolute name, or one that climbs out, only
// by its base name there), and the record carries the name as the document gives it.
int WriteFileReference(const std::string& name) {
    int code = codes::IncludeFile;
    const std::string found = FindDocumentFile(name.c_str());
    if (!found.empty() && IsGraphicsFilter(DetectFileKind(found.c_str(), nullptr)))
        code = codes::PictureFile;
    CodeBegin(code);
    ParamWpByteText(name);
    ParamDecWord(0);
    CodeEnd();
    AddDependentFile(name.c_str(), code == codes::IncludeFile ? kTextFile : kGraphicFile);
    return code;
}

}  // namespace

// A sub-document packet and, in order, the children it lists and theirs; each packet once,
// so that a packet listing itself or an ancestor ends there. The code of the last record
// written (IncludeFile when there is none).
int WriteSubdocumentReference(Wp6Reader& r, int32_t id) {
    int last_code = codes::IncludeFile;
    std::set<int32_t> visited;
    std::vector<int32_t> pending{id};
    while (!pending.empty()) {
        const int32_t next = pending.back();
        pending.pop_back();
        if (!visited.insert(next).second) continue;
        const Wp6QueuedPacket* found = FindQueuedPacket(r, next);
        if (found == nullptr) continue;
        std::optional<SubdocumentPacket> s = ReadSubdocumentPacket(r, *found);
        if (!s) continue;
        last_code = WriteFileReference(s->name);
        for (auto it = s->children.rbegin(); it != s->children.rend(); ++it)
            pending.push_back(*it);
    }
    return last_code;
}

int HandleSubdocument(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int32_t count = f->U16At(10).value_or(0);
    const int queue = QueueNew(kSubdocumentQueueSize);
    if (queue == -1) return 0;
    if (PushOutputBlock(queue) != 0) {
        QueueFree(queue);
        return 0;
    }
    const int code = WriteSubdocumentReference(r, f->PrefixId(0));
    PopOutputBlock(queue, nullptr);
    if (code == codes::IncludeFile) DecRecord(codes::SubdocumentInfo, {count, count * 240});
    for (int b = QueueGet(queue); b != -1; b = QueueGet(queue))
        OutByte(b);
    QueueFree(queue);
    return 0;
}

int HandleMergeCommand(Wp6Reader& r) {
    if (!ReadWp6FunctionRecord(r)) return 0;
    const int s = r.current_subgroup;
    if (ClosesMergeText(s)) {
        CloseConstruct(r, ConstructKind::MergeText);
        return 0;
    }
    for (const MergeRow& row : kMergeRows) {
        if (row.subgroup != s) continue;
        if (!row.opens) {
            CodeBare(row.code);
            return 0;
        }
        CodeBegin(row.code);
        OpenConstructOf(r, ConstructKind::MergeText);
        return 0;
    }
    return 0;
}

int HandleComment(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const Wp6QueuedPacket* first = FindQueuedPacket(r, f->PrefixId(0));
    if (first == nullptr) return 0;
    int32_t text_id = -1;
    {
        const Wp6QueuedPacket p = *first;
        PacketScope scope(r, p.offset, p.size);
        if (!scope.open()) return 0;
        ReadWp6Int16();
        text_id = ReadWp6Int16();
    }
    const Wp6QueuedPacket* found = FindQueuedPacket(r, text_id);
    if (found == nullptr) return 0;
    const Wp6QueuedPacket p = *found;
    PacketScope scope(r, p.offset, p.size);
    if (!scope.open()) return 0;
    const int32_t n = ReadWp6Int16();
    if (n == -1 || ReadWp6Int32() == -1) return 0;
    SkipWp6Bytes(4 * int64_t{n});
    // The comment's formatting is its own: the document's state comes back behind it.
    auto saved = std::make_unique<DocumentState>(r.state);
    CodeBegin(codes::HiddenText);
    Wp6SubdocumentText(r);
    CloseLineAlignment(r);
    OutByte(kUs);
    CodeEnd();
    r.state = *saved;
    return 0;
}

int HandleHiddenAttribute(Wp6Reader& r) {
    if (!ReadWp6FunctionRecord(r)) return 0;
    const int s = r.current_subgroup;
    CodeBare(s == 0x10 || s == 0x42 ? codes::HiddenAttrOn : codes::HiddenAttrOff);
    return 0;
}

}  // namespace pvx::wp6
