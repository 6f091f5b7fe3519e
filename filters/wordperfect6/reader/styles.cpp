// Style packets as NamedFormatDefinition records: the style's start codes, then its end codes.
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/packet_stream.h"
#include "reader/prelude.h"
#include "reader/text_loop.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

constexpr int32_t kNameStart = 32;  // the name ends at the name-end value
constexpr int kFirstOwnName = 50;   // a name byte below this, or from 128 up, names no style
constexpr int kParagraphStyleKind = 2;
// A document defines a few dozen styles. An index can name the same style packet over and
// over, each definition as long as the packet: definitions are bounded.
constexpr int kStylesMax = 1024;
constexpr char kTooManyStyles[] =
    "the document defines more styles than a document uses; the rest were left out";

std::string BuiltInName(int first, int index) {
    switch (first) {
        case 196:
            return "Heading 1";
        case 197:
            return "Heading 2";
        case 198:
            return "Heading 3";
        case 199:
            return "Heading 4";
        case 200:
            return "Heading 5";
        default:
            return "Style" + std::to_string(index);
    }
}

void WriteStyle(Wp6Reader& r, const Wp6QueuedPacket& packet) {
    PacketScope scope(r, packet.offset, packet.size);
    if (!scope.open()) return;
    uint8_t head[kNameStart];
    if (ReadWp6Bytes(head, kNameStart) == -1) return;
    const uint32_t code_offset = GetWp6Int32(head + 6);
    const int64_t start_codes = int64_t{GetWp6Int32(head + 10)} + GetWp6Int32(head + 14);
    const int64_t end_codes = int64_t{GetWp6Int32(head + 18)} + GetWp6Int32(head + 22);
    const uint16_t name_end = GetWp6Int16(head + 30);
    if (name_end < kNameStart) return;

    std::vector<uint8_t> name;
    for (int i = kNameStart; i < name_end; ++i) {
        int b = InByte();
        if (b == -1) break;
        name.push_back(static_cast<uint8_t>(b));
    }
    if (name.empty() || name[0] < kFirstOwnName || name[0] >= 128) {
        name = WidenToWpChars(BuiltInName(name.empty() ? 0 : name[0], packet.index));
    } else {
        // The style list keeps the first 42 bytes of the name: whole characters, then a zero
        // pair; the rest is dropped.
        name.resize(std::min<size_t>(name.size() & ~size_t{1}, kStyleNameBytes - 2));
        name.push_back(0);
        name.push_back(0);
    }
    Wp6StyleEntry style;
    style.index = packet.index;
    style.kind = head[26];
    style.next = head[27];
    style.value = GetWp6Int16(head + 28);
    style.name = name;
    AddWp6Style(r, style);

    SkipWp6Bytes(int64_t{code_offset} - name_end);
    CodeBegin(codes::NamedFormatDefinition);
    ParamWpCharText(name);
    ParamDecWord(packet.index);
    if (style.kind == kParagraphStyleKind) DecRecord(codes::NamedFormatType, {1});
    r.left_position = 1440;
    if (start_codes != 0) {
        LimitPacketStream(r, start_codes);
        Wp6SubdocumentText(r);
    }
    CodeBare(codes::NamedFormatOffCodes);
    r.left_position = 1440;
    if (end_codes != 0) {
        LimitPacketStream(r, end_codes);
        Wp6SubdocumentText(r);
    }
    CodeEnd();
}

}  // namespace

void WriteStyleDefinitions(Wp6Reader& r) {
    // Newest first, as the packets are looked up. The list is a copy: a style's codes may not
    // change what is being walked.
    const std::vector<Wp6QueuedPacket> packets = r.packets;
    int written = 0;
    for (auto it = packets.rbegin(); it != packets.rend(); ++it) {
        if (it->type != packet::kStyle) continue;
        if (++written > kStylesMax) {
            Warn(kExitWarningDamaged, kTooManyStyles);
            break;
        }
        WriteStyle(r, *it);
    }
}

}  // namespace pvx::wp6
