#include "writer/style_sheet.h"

#include <cstring>

#include "writer/document_stream.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr int kFixedSlots = 16;
constexpr int kStdBase = 8;  // the fixed part of a style definition
constexpr int kBaseNone = 4095;
constexpr int kInvalidHeight = 0x2000;
constexpr int kParagraphStyle = 1, kCharacterStyle = 2;

struct BuiltIn {
    int index;
    const char* name;
    int identifier;
    int kind;
    int next;
};

constexpr BuiltIn kBuiltIns[] = {
    {kNormalStyle, "Normal", 0, kParagraphStyle, kNormalStyle},
    {kDefaultParagraphFont, "Default Paragraph Font", 65, kCharacterStyle, kDefaultParagraphFont},
};

int Even(int n) {
    return (n + 1) & ~1;
}

void PadToEven() {
    if (StreamTell() % 2 != 0) StreamWrite("\0", 1);
}

// A style definition without properties of its own: empty lists.
void WriteEmptyStyle(const BuiltIn& style) {
    const int name_length = static_cast<int>(std::strlen(style.name));
    const int lists = style.kind == kParagraphStyle ? 2 : 1;
    const int length = Even(name_length + 10) + lists * 2;
    StreamWrite16(length);
    StreamWrite16(style.identifier | kInvalidHeight);
    StreamWrite16(style.kind | kBaseNone << 4);
    StreamWrite16(lists | style.next << 4);
    StreamWrite16(length);
    const uint8_t size = static_cast<uint8_t>(name_length);
    StreamWrite(&size, 1);
    StreamWrite(style.name, name_length + 1);
    PadToEven();
    for (int i = 0; i < lists; ++i)
        StreamWrite16(0);  // an empty list: paragraph first, then character
}

}  // namespace

int ResolveStyleName(const char* /*name*/, const SectionProperties& /*sep*/) {
    return kNormalStyle;
}

void WriteStyleSheet() {
    WriterState& w = W();
    const int32_t start = StreamTell();
    StreamWrite16(14);               // the header that follows
    StreamWrite16(kFixedSlots - 1);  // cstd: no styles of the document's own
    StreamWrite16(kStdBase);
    StreamWrite16(1);  // the built-in styles' names are written
    StreamWrite16(0);
    StreamWrite16(kFixedSlots - 1);
    StreamWrite16(0);
    StreamWrite16(0);  // standard font
    for (int slot = 0; slot < kFixedSlots; ++slot) {
        const BuiltIn* style = nullptr;
        for (const BuiltIn& b : kBuiltIns) {
            if (b.index == slot) style = &b;
        }
        if (style != nullptr)
            WriteEmptyStyle(*style);
        else
            StreamWrite16(0);  // an empty slot
    }
    w.fib.fc_stshf = start;
    w.fib.lcb_stshf = StreamTell() - start;
}

}  // namespace word6::writer
