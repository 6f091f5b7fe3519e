// Drawn objects (the Word 6 drawing layer), written where they are anchored: the object as a
// framed picture for its graphics filter, then a frame for each of its text boxes with the
// box's text.
#include <algorithm>
#include <vector>

#include "cfb_read.h"
#include "le_bytes.h"
#include "pvx/catalogue.h"
#include "pvx/pictures.h"
#include "pvx/records.h"
#include "pvx/run.h"
#include "pvx/stream.h"
#include "reader_state.h"
#include "structure.h"
#include "tables.h"
#include "writers.h"

namespace word6::reader {
namespace codes = pvx::codes;
namespace {

constexpr int kHead = 10;
// Bytes an entry has besides its 4-byte position; Load reads only the first four, the object's
// stream offset.
constexpr int kDescriptor = 6;
constexpr int kDrawingFilter = 622;
constexpr uint16_t kTextBox = 1026, kCallout = 2055, kShortened = 6400;
// The least applies to the width and height of an object's outer frame, not to those of its text
// boxes.
constexpr int32_t kDefaultMargin = 20, kLeast = 144;

// Anchors and offsets run in parallel. The field next is the first object not yet passed, and
// boxes_used counts the text boxes of the objects already written, which is where the next
// object's boxes begin in texts.
struct ObjectTable {
    std::vector<int32_t> anchors;
    std::vector<uint32_t> offsets;  // stream offsets of the objects
    std::vector<int32_t> texts;     // the text-box text table's positions
    size_t next = 0;
    size_t boxes_used = 0;
};

// Main text and headers keep separate tables, because each has its own anchors, its own text-box
// story and its own place in the walk.
struct DrawnObjects {
    ObjectTable main, headers;
    bool any = false;
};
pvx::PerRun<DrawnObjects> g_objects;

void Load(ObjectTable& t, uint32_t at, uint32_t length, uint32_t text_at, uint32_t text_length) {
    t = ObjectTable{};
    if (length < 4) return;
    // The table holds n + 1 positions and then n descriptors, hence the 4 taken off. A length of
    // 34 gives n = 3, with descriptors from byte 16 to the end.
    const size_t n = (length - 4) / (4 + kDescriptor);
    std::vector<uint8_t> table = ReadTable(at, length);
    const size_t descriptors = 4 * (n + 1);
    // The bound is checked against the bytes really read, so a table cut short yields only its
    // whole entries.
    for (size_t i = 0; i < n && descriptors + kDescriptor * (i + 1) <= table.size(); ++i) {
        t.anchors.push_back(static_cast<int32_t>(U32(&table[4 * i])));
        t.offsets.push_back(U32(&table[descriptors + kDescriptor * i]));
    }
    // Without a text table the boxes are still framed, but stay empty.
    if (text_length == 0) return;
    std::vector<uint8_t> texts = ReadTable(text_at, text_length);
    for (size_t i = 0; i + 4 <= texts.size(); i += 4)
        t.texts.push_back(static_cast<int32_t>(U32(&texts[i])));
}

struct Geometry {
    int32_t x = 0, y = 0, width = 0, height = 0, margin = kDefaultMargin;
};

struct DrawnObject {
    std::vector<uint8_t> bytes;
    Geometry frame;
    int vertical_anchor = 0;
    std::vector<Geometry> boxes;
};

// The object at offset, its records walked by their lengths; false when it is shorter than
// its head, runs past the stream or would pass the picture budget.
bool ReadDrawnObject(uint32_t offset, DrawnObject& o) {
    uint8_t head[kHead] = {};
    if (ReadStreamAt(offset, head, kHead) != kHead) return false;
    const size_t length = U16(head + 2);
    // The length counts the head too, so a smaller one cannot be right. The budget is charged
    // before the buffer is sized.
    if (length < kHead || !TakePictureBudget(static_cast<int64_t>(length))) return false;
    o.bytes.resize(length);
    if (ReadStreamAt(offset, o.bytes.data(), static_cast<int64_t>(length)) !=
        static_cast<int64_t>(length))
        return false;
    o.vertical_anchor = head[5];
    uint8_t* b = o.bytes.data();
    // Reads a signed 16-bit value, or 0 past the object's end, so the fields of a short record
    // need no checks of their own.
    auto value = [&](size_t at) -> int32_t { return at + 2 <= length ? S16(b + at) : 0; };
    // A record of length 0, or one that runs past the object, ends the walk.
    for (size_t at = kHead; at + 4 <= length;) {
        uint16_t type = U16(b + at);
        // The length is set to 14 in the buffer itself, so both this walk and the picture written
        // from these bytes see the new value.
        if (type == kShortened) {
            b[at + 2] = 14;
            b[at + 3] = 0;
        }
        size_t record = U16(b + at + 2);
        if (record == 0 || at + record > length) break;
        // The first record gives the place and size of the whole object.
        if (at == kHead) {
            o.frame.x = value(at + 4);
            o.frame.y = value(at + 6);
            o.frame.width = value(at + 8);
            o.frame.height = value(at + 10);
        }
        if (type == kTextBox || type == kCallout) {
            Geometry box;
            box.x = value(at + 4);
            box.y = value(at + 6);
            box.width = value(at + 8);
            box.height = value(at + 10);
            // The margin occupies bytes 38 and 39, hence the 40. The outer frame takes it over
            // too, from the last such box if there are several.
            if (type == kTextBox && record >= 40) {
                box.margin = value(at + 38);
                o.frame.margin = box.margin;
            }
            o.boxes.push_back(box);
        }
        at += record;
    }
    // Applied after the walk, so an object without a usable first record still gets a frame of 144
    // by 144.
    o.frame.width = std::max(o.frame.width, kLeast);
    o.frame.height = std::max(o.frame.height, kLeast);
    return true;
}

// Bookmarks are closed before the frame code begins. Each call must be paired with CloseFrame,
// with the frame's content written between them.
void OpenFrame(const Geometry& g, int vertical_anchor) {
    CloseBookmarksBeforeFrame();
    pvx::CodeBegin(codes::FrameBegin);
    pvx::ParamHexByteUs(0);
    for (int v : {vertical_anchor == 2 ? 0 : 1, 4, 4, 0, 0, g.width, 0, g.x, g.y, g.margin,
                  g.margin, g.margin, g.margin})
        pvx::ParamDecWord(v);
    pvx::ParamHexWord(0);
    pvx::ParamDecWord(0);
    pvx::ParamDecWord(0);
    pvx::OutByte(pvx::kUs);
    pvx::ParamDecWord(0);
    pvx::CodeEnd();
}

void CloseFrame() {
    CloseBookmarksAfterFrame();
    pvx::CodeBare(codes::FrameEnd);
}

// Hands the bytes over one at a time and then -1 for the end.
void EmitDrawnObjectPicture(const std::vector<uint8_t>& bytes) {
    pvx::PictureInfo info;
    info.kind = kDrawingFilter;
    size_t at = 0;
    pvx::EmitPicture(
        info, [&]() -> int { return at < bytes.size() ? bytes[at++] : -1; }, 1);
}

}  // namespace

// Takes its offsets and lengths from Doc(), so the document header must have been read first.
void LoadDrawnObjectTables() {
    DrawnObjects& d = g_objects.Get();
    d = DrawnObjects{};
    const Word6DocInfo& f = Doc();
    Load(d.main, f.fcPlcfdoaMom, f.lcbPlcfdoaMom, f.fcPlcftxbxTxt, f.lcbPlcftxbxTxt);
    Load(d.headers, f.fcPlcfdoaHdr, f.lcbPlcfdoaHdr, f.fcPlcfHdrtxbxTxt, f.lcbPlcfHdrtxbxTxt);
    d.any = !d.main.anchors.empty() || !d.headers.anchors.empty();
}

void FreeDrawnObjectTables() {
    g_objects.Get() = DrawnObjects{};
}

bool HasDrawnObjects() {
    return g_objects.Get().any;
}

// Returns 1 when an object was written at this position; the main walk then does not write the
// character there. With 0 the character is written as usual.
int ConvertDrawnObjectAt(int kind, int32_t position, const SectionProperties& s,
                         const ParagraphProperties& p, const CharacterProperties& c) {
    (void)c;
    if (kind != kMainText && kind != kHeaderText) return 0;
    DrawnObjects& d = g_objects.Get();
    ObjectTable& t = kind == kMainText ? d.main : d.headers;
    const size_t count = t.anchors.size();
    if (count == 0) return 0;
    const int64_t fcMin = Doc().fcMin;
    // Once all objects are passed, a position at or before the last anchor means the text is being
    // walked again, so the table starts over.
    if (t.next >= count && position <= fcMin + t.anchors[count - 1]) {
        t.next = 0;
        t.boxes_used = 0;
    }
    for (; t.next < count; ++t.next) {
        int64_t at = fcMin + t.anchors[t.next];
        // Relies on anchors in ascending order: the entry stays in place until the walk reaches
        // it.
        if (at > position) return 0;
        if (at == position) break;
    }
    if (t.next >= count) return 0;
    DrawnObject o;
    const bool readable = ReadDrawnObject(t.offsets[t.next], o);
    // Moved on before the result is tested, so an unreadable object is not tried again.
    ++t.next;
    if (!readable) return 0;
    // An object anchored in a positioned paragraph or a table cell goes without frames.
    const bool framed = !HasFrameValue(p) && !p.fInTable.v;
    if (framed) OpenFrame(o.frame, o.vertical_anchor);
    EmitDrawnObjectPicture(o.bytes);
    if (framed) CloseFrame();
    const int story = kind == kMainText ? kTextBoxes : kHeaderTextBoxes;
    const int64_t base = StoryStart(story), end = StoryStart(story + 1);
    bool boxes_with_text = false;
    ParagraphProperties style;
    GetStylePap(p.istd.v, style);
    const int jc = JcInForce(p, style);
    for (size_t j = 0; j < o.boxes.size(); ++j) {
        // A box's position is relative to its object: an object at 1000 with a box at 200 puts the
        // frame at 1200.
        Geometry box = o.boxes[j];
        box.x += o.frame.x;
        box.y += o.frame.y;
        if (framed) OpenFrame(box, o.vertical_anchor);
        size_t k = t.boxes_used + j;
        if (k + 1 < t.texts.size()) {
            // The box's last character is left out. With base 5000 and text positions 0 and 21,
            // the range runs from 5000 up to, but not including, 5020.
            int64_t first = base + t.texts[k], limit = base + t.texts[k + 1] - 1;
            if (first >= base && limit <= end && first < limit) {
                ParagraphProperties none;
                CharacterProperties plain;
                InitPap(none);
                InitChp(plain);
                // A box's text begins left-aligned, whatever the paragraph around it has.
                if (jc != 0) pvx::CodeBare(codes::JustifyLeft);
                // The box starts from fresh properties, so nothing of the surrounding paragraph
                // carries into it. The kind kNoteText is one this function turns away at its
                // start.
                ConvertWord6Range(static_cast<int32_t>(first), static_cast<int32_t>(limit),
                                  kNoteText, s, none, plain);
                boxes_with_text = true;
            }
        }
        if (framed) CloseFrame();
    }
    // Boxes without text count as well, or the next object's boxes would take the wrong texts.
    t.boxes_used += o.boxes.size();
    // Walking a box's text has changed the formatting in force, so the anchor's paragraph is taken
    // up again.
    if (boxes_with_text) ResumeParagraph(s, p, position);
    return 1;
}

}  // namespace word6::reader
