// Cross-references, bookmarks, index, authority, contents and list marks, and generated text.
#include <algorithm>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/open_constructs.h"
#include "reader/packet_stream.h"
#include "shared/output_blocks.h"

namespace pvx::wp6 {
namespace {

constexpr int32_t kReferenceQueueSize = 512;
// References a document leaves open one inside another: past this many their shown text
// stays where it is, so that open references cannot use up the run's byte queues.
constexpr size_t kDivertedReferencesMax = 16;
constexpr int kTargetKind = 3;
constexpr int kBookmarkWhat = 9;
constexpr int kReferenceWhat = 11;
constexpr int kAuthorityKind = 64;
constexpr int kListKind = 80;
// Added to the first data byte of an index mark to give its kind: a byte of 2 gives 34.
constexpr int kIndexKindBase = 32;
constexpr uint8_t kBookmarkNoName = 0x80;
constexpr uint8_t kBookmarkBlock = 0x10;

int ReferenceKindOf(int subgroup) {
    switch (subgroup) {
        case 0x0E:
            return 2;
        case 0x10:
            return 3;
        default:
            return 0;
    }
}

// Writes a complete record at once, its last field left empty. HandleCrossReferenceBegin writes
// the same fields but leaves the record open, so that the shown text can fill that last field.
void CrossReference(int kind, int what, const std::string& name) {
    CodeBegin(codes::CrossReference);
    ParamHexByteUs(kind);
    ParamDecWord(what);
    ParamWpByteText(name);
    OutByte(kUs);
    CodeEnd();
}

// The string at the start of the packet an index number names; nothing when it is not kept.
std::optional<std::string> PacketString(Wp6Reader& r, int32_t id) {
    const Wp6QueuedPacket* found = FindQueuedPacket(r, id);
    if (found == nullptr) return std::nullopt;
    // A copy, so that offset and size do not depend on the pointer staying good while the packet
    // is open.
    const Wp6QueuedPacket p = *found;
    // Reads come from the packet for as long as the scope lives; the returned string is complete
    // before the scope ends.
    PacketScope scope(r, p.offset, p.size);
    if (!scope.open()) return std::nullopt;
    return ReadWp6String();
}

void MarkedTextEnd(int kind) {
    CodeBegin(codes::MarkedTextEnd);
    ParamHexByteUs(kind);
    CodeEnd();
}

// An index mark's strings: one passed over, one written, and one more when something follows.
void WriteIndexStrings() {
    // The first string has to be read even though it is dropped, since the one wanted starts
    // behind it.
    ReadWp6String();
    ParamWpByteText(ReadWp6String());
    // One byte is read ahead to see whether a third string follows. It is put back so that the
    // string is read from its first character; at the end of the input, or on a zero byte, no
    // third field is written.
    const int next = InByte();
    if (next == -1) return;
    UnreadByte(next);
    if (next != 0) ParamWpByteText(ReadWp6String());
}

}  // namespace

// Completes the record HandleCrossReferenceBegin left open. With a queue of -1 the shown text is
// already in the output, and only the field's end and the record's end are missing.
void FinishCrossReference(Wp6Reader& /*r*/, int queue) {
    if (queue != -1) {
        // The diversion must end before the queue is emptied, or the bytes written here would go
        // back into the same queue.
        PopOutputBlock(queue, nullptr);
        for (int b = QueueGet(queue); b != -1; b = QueueGet(queue))
            OutByte(b);
        QueueFree(queue);
    }
    OutByte(kUs);
    CodeEnd();
}

// Opens the record without a CodeEnd: the text up to the matching end function becomes its last
// field, and FinishCrossReference closes it.
int HandleCrossReferenceBegin(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    CodeBegin(codes::CrossReference);
    ParamHexByteUs(ReferenceKindOf(f->subgroup()));
    ParamDecWord(0);
    ParamWpByteText(Wp6StringAt(f->Data(), 0));
    // With 16 references already diverted, the next one gets no queue.
    const auto diverted = static_cast<size_t>(r.diverted_references);
    int queue = diverted < kDivertedReferencesMax ? QueueNew(kReferenceQueueSize) : -1;
    if (queue != -1 && PushOutputBlock(queue) != 0) {
        // The queue never became an output block, so it is freed here and -1 is passed on; the end
        // function then does not try to pop or drain it.
        QueueFree(queue);
        queue = -1;
    }
    // Without a queue the shown text stays where it is, and the end still closes the record.
    OpenConstructOf(r, ConstructKind::Reference, queue);
    return 0;
}

// The function's record is read only to move past it; which reference to close comes from the open
// constructs, not from its data.
int HandleCrossReferenceEnd(Wp6Reader& r) {
    if (!ReadWp6FunctionRecord(r)) return 0;
    CloseConstruct(r, ConstructKind::Reference);
    return 0;
}

// Gives the same kind and number as a bookmark that marks a point, with the name taken from the
// packet. Nothing is written when that packet is not kept.
int HandleReferenceTarget(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    if (std::optional<std::string> name = PacketString(r, f->PrefixId(0)))
        CrossReference(kTargetKind, kBookmarkWhat, *name);
    return 0;
}

int HandleReferenceOpenClose(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    // Subgroup 0x34 opens, and only when its first data byte is 1; a missing byte counts as 0 and
    // is ignored. Every other subgroup closes, and does nothing unless a reference is open.
    if (f->subgroup() == 0x34) {
        if (f->Byte(0).value_or(0) != 1) return 0;
        r.reference_open = true;
        if (std::optional<std::string> name = PacketString(r, f->PrefixId(1)))
            CrossReference(4, kReferenceWhat, *name);
        return 0;
    }
    if (!r.reference_open) return 0;
    // The closing record has kind 5 and carries neither name nor text, hence the two bare
    // separators.
    CodeBegin(codes::CrossReference);
    ParamHexByteUs(5);
    ParamDecWord(kReferenceWhat);
    OutByte(kUs);
    OutByte(kUs);
    CodeEnd();
    r.reference_open = false;
    return 0;
}

int HandleBookmark(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f || f->prefix_count() == 0) return 0;
    const Wp6QueuedPacket* found = FindQueuedPacket(r, f->PrefixId(0));
    if (found == nullptr) return 0;
    const Wp6QueuedPacket p = *found;
    std::string name;
    int flags = 0;
    {
        // The inner block ends the packet before the record is written; only the name and the
        // flags outlive it.
        PacketScope scope(r, p.offset, p.size);
        if (!scope.open()) return 0;
        ReadWp6Int16();
        flags = InByte();
        if (flags == -1) return 0;
        // With this bit set the name stays empty, and the function returns below without writing
        // anything.
        if ((flags & kBookmarkNoName) == 0) {
            InByte();
            for (;;) {
                const int32_t c = ReadWp6Int16();
                // A character outside 32 to 127 ends the name, which covers a closing zero as well
                // as the -1 at the end of the data.
                if (c < 32 || c > 127 || name.size() >= kWp6StringMax) break;
                name.push_back(static_cast<char>(c));
            }
        }
    }
    if (name.empty()) return 0;
    int kind = kTargetKind;
    // Block bookmarks come in pairs without saying which end they are, so the toggle alternates:
    // the first gives kind 1, the second 2, the third 1 again. Unnamed ones have returned already
    // and do not disturb the count.
    if ((flags & kBookmarkBlock) != 0) {
        kind = r.bookmark_toggle ? 2 : 1;
        r.bookmark_toggle = !r.bookmark_toggle;
    }
    CrossReference(kind, kBookmarkWhat, name);
    return 0;
}

int HandleIndexMark(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int kind = kIndexKindBase + f->Byte(0).value_or(0);
    if (f->prefix_count() == 0) {
        CodeBegin(codes::MarkedTextBegin);
        ParamHexByteUs(kind);
        WriteIndexStrings();
        CodeEnd();
        MarkedTextEnd(kind);
        return 0;
    }
    const Wp6QueuedPacket* found = FindQueuedPacket(r, f->PrefixId(0));
    if (found == nullptr) return 0;
    const Wp6QueuedPacket p = *found;
    PacketScope scope(r, p.offset, p.size);
    if (!scope.open()) return 0;
    // The record is begun only once the packet is open, so a packet that cannot be found leaves no
    // half-written mark.
    CodeBegin(codes::MarkedTextBegin);
    ParamHexByteUs(kind);
    WriteIndexStrings();
    CodeEnd();
    // An index mark encloses no text, so its end follows at once; contents and list marks wait for
    // an end function of their own.
    MarkedTextEnd(kind);
    return 0;
}

int HandleAuthorityMark(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::string text;
    if (f->prefix_count() > 0) {
        std::optional<std::string> s = PacketString(r, f->PrefixId(0));
        // Only a packet that cannot be read drops the mark; an empty string still writes one.
        if (!s) return 0;
        text = *s;
    } else {
        text = Wp6StringAt(f->All(), 7);
    }
    CodeBegin(codes::MarkedTextBegin);
    ParamHexByteUs(kAuthorityKind);
    ParamWpByteText(text);
    CodeEnd();
    MarkedTextEnd(kAuthorityKind);
    return 0;
}

// The level byte itself serves as the mark's kind, and the end function must carry the same level
// for the two to match. Subgroup 0x0B ends a mark, any other begins one.
int HandleContentsMark(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    const int level = f->ByteAt(7).value_or(0);
    if (f->subgroup() == 0x0B) {
        MarkedTextEnd(level);
        return 0;
    }
    CodeBegin(codes::MarkedTextBegin);
    ParamHexByteUs(level);
    OutByte(kUs);
    CodeEnd();
    return 0;
}

int HandleListMark(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    if (f->subgroup() == 0x0D) {
        MarkedTextEnd(kListKind);
        return 0;
    }
    CodeBegin(codes::MarkedTextBegin);
    ParamHexByteUs(kListKind);
    ParamWpByteText(Wp6StringAt(f->All(), 7));
    CodeEnd();
    return 0;
}

// Works across three functions: 0x16 stores the kind and perhaps a caption, 0x08 writes the
// beginning from them, and any other subgroup writes the end.
int HandleGeneratedText(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    switch (f->subgroup()) {
        case 0x16: {
            r.generated_kind = f->ByteAt(10).value_or(0);
            if (r.generated_kind != 1 || f->prefix_count() == 0) return 0;
            const Wp6QueuedPacket* found = FindQueuedPacket(r, f->PrefixId(0));
            if (found == nullptr) return 0;
            const Wp6QueuedPacket p = *found;
            PacketScope scope(r, p.offset, p.size);
            if (!scope.open()) return 0;
            const int32_t n = ReadWp6Int16();
            if (n == -1) return 0;
            // A count of 4 skips 2 * 4 + 3 = 11 bytes to reach the caption; the product is taken
            // in 64 bits.
            SkipWp6Bytes(2 * int64_t{n} + 3);
            std::string caption = ReadWp6String();
            // An empty string leaves an earlier caption in place.
            if (!caption.empty()) r.caption = caption;
            return 0;
        }
        case 0x08:
            CodeBegin(codes::GeneratedTextBegin);
            // The stored kind is not the number written: 1 becomes 3, 2 becomes 1 and 3 becomes 2.
            // A kind above 3 writes the record without parameters.
            switch (r.generated_kind) {
                case 0:
                    ParamDecWord(0);
                    break;
                case 1:
                    ParamDecWord(3);
                    ParamHexByteUs(0);
                    ParamWpByteText(r.caption);
                    // Used up here, so that the next generated text does not repeat it.
                    r.caption.clear();
                    break;
                case 2:
                    ParamDecWord(1);
                    break;
                case 3:
                    ParamDecWord(2);
                    break;
                default:
                    break;
            }
            CodeEnd();
            return 0;
        default:
            // Back to 0, so that a beginning with no 0x16 ahead of it does not take over the last
            // kind.
            r.generated_kind = 0;
            CodeBare(codes::GeneratedTextEnd);
            return 0;
    }
}

}  // namespace pvx::wp6
