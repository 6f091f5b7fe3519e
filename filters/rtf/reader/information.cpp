#include "reader/information.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "pvx/catalogue.h"
#include "pvx/queue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/output_hold.h"
#include "reader/skip_group.h"
#include "reader/tokenizer.h"
#include "reader/unconverted.h"
#include "reader/unicode.h"
#include "shared/rtf_keywords.h"
#include "shared/rtf_redirect.h"

namespace pvx::rtf {
namespace {

// The text fields in the order the summary writes them first.
enum Field { kSubject, kAuthor, kOperator, kKeywords, kComments, kTitle, kFieldCount };

struct FieldWord {
    int id;
    Field field;
};

constexpr FieldWord kFieldWords[] = {
    {kw::kSubject, kSubject},   {kw::kAuthor, kAuthor},    {kw::kOperator, kOperator},
    {kw::kKeywords, kKeywords}, {kw::kDoccomm, kComments}, {kw::kTitle, kTitle},
};

constexpr int32_t kFieldBlock = 256;

struct Summary {
    int queues[kFieldCount] = {-1, -1, -1, -1, -1, -1};
    int32_t version = -1;
    int32_t pages = -1;
    int32_t words = -1;
    int32_t characters = -1;
    int32_t minutes = -1;
};

// The characters of a field go through the character path into the field's queue; the line
// they would make in the text is no line of the document.
class FieldOutput {
  public:
    FieldOutput(RtfReader& r, int queue) : r_(r), pushed_(PushOutputRedirect(queue) == 0) {
        width_ = r.doc.line_width;
        limit_ = r.doc.line_width_limit;
        r.doc.line_width = 0;
        r.doc.line_width_limit = INT32_MAX;
        // Its bytes are in the document's code page, not in the font of the text around.
        fontless_ = r.chars.fontless_text;
        r.chars.fontless_text = true;
    }
    ~FieldOutput() {
        if (pushed_) PopOutputRedirect();
        r_.doc.line_width = width_;
        r_.doc.line_width_limit = limit_;
        r_.chars.fontless_text = fontless_;
    }
    bool ok() const { return pushed_; }

  private:
    RtfReader& r_;
    bool pushed_;
    int32_t width_ = 0;
    int32_t limit_ = 0;
    bool fontless_ = false;
};

// \* before a word the reader does not know: the group is dropped whole, as in the text. So
// {\upr{\author ...}{\*\ud{\author ...}}} gives the author once, from its first form.
void SkipUnknownDestination(RtfReader& r) {
    int c = NextRtfByte();
    if (c != '\\') {
        if (c != -1) UnreadByte(c);
        return;
    }
    ReadWordLetters(r.word, NextRtfByte);
    if (LookUpWord(r.word) >= 0) {
        UnreadWordLetters(r.word);
        UnreadByte('\\');
        return;
    }
    SkipGroupContent();
}

void ReadControl(RtfReader& r, Summary& s, int& target) {
    int c = NextRtfByte();
    if (c == -1) return;
    int queue = target >= 0 ? s.queues[target] : -1;
    if (c == '\'') {
        if (queue < 0) return;
        FieldOutput out(r, queue);
        if (out.ok()) WriteDocumentByte(r, true, 0);
        return;
    }
    if (c == '\\' || c == '{' || c == '}') {
        if (queue >= 0) QueuePut(c, queue);
        return;
    }
    if (c == '*') {
        SkipUnknownDestination(r);
        return;
    }
    if (!IsLetter(c)) return;  // the other control symbols add nothing
    UnreadByte(c);
    int id = ReadKeywordId(r);
    const ControlWordArea& word = r.word;
    if (id < 0 && word.length == 1 && word.letters[0] == 'u') {
        if (queue < 0) {
            DropKeywordParameter();
            return;
        }
        FieldOutput out(r, queue);
        if (out.ok()) ReadUnicodeCharacter(r);
        return;
    }
    if (id < 0 && word.length == 2 && word.letters[0] == 'u' && word.letters[1] == 'c') {
        SetUnicodeSkip(r);
        return;
    }
    switch (id) {
        case kw::kVersion:
            s.version = ReadRtfNumber();
            return;
        case kw::kNofpages:
            s.pages = ReadRtfNumber();
            return;
        case kw::kNofwords:
            s.words = ReadRtfNumberLoose();
            return;
        case kw::kNofchars:
            s.characters = ReadRtfNumberLoose();
            return;
        case kw::kEdmins:
            s.minutes = ReadRtfNumberLoose();
            return;
        default:
            break;
    }
    for (const FieldWord& w : kFieldWords) {
        if (w.id != id) continue;
        target = w.field;
        // A field given twice holds its last text, not both run together.
        int& q = s.queues[target];
        if (q >= 0 && QueueLength(q) > 0) {
            QueueFree(q);
            q = QueueNew(kFieldBlock);
        }
    }
    DropKeywordParameter();
}

// Reads the group to its closing brace, which is given back to the main loop.
void ReadFields(RtfReader& r, Summary& s) {
    int depth = 1;
    int target = -1;
    // The \ucN of each open group, which its closing brace brings back.
    std::vector<int32_t> skips;
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) return;
        if (c == '{') {
            ++depth;
            skips.push_back(r.chars.unicode_skip);
        } else if (c == '}') {
            target = -1;
            if (!skips.empty()) {
                r.chars.unicode_skip = skips.back();
                skips.pop_back();
            }
            if (--depth == 0) {
                UnreadByte(c);
                return;
            }
        } else if (c == '\\') {
            ReadControl(r, s, target);
        } else if (target >= 0 && s.queues[target] >= 0 && c >= 32) {
            if (c < 128) {
                QueuePut(c, s.queues[target]);
            } else {
                FieldOutput out(r, s.queues[target]);
                if (out.ok()) WriteDocumentByte(r, false, c);
            }
        }
    }
}

// The source document's name without its directory, in lower case.
std::string SourceFileName(const RtfReader& r) {
    const std::string& path = r.source_path;
    size_t cut = path.find_last_of("/\\:");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// The field's text, and a copy of it into `copy` when there is one.
void WriteQueueText(int queue, int copy) {
    if (queue < 0) return;
    for (int c = QueueGet(queue); c != -1; c = QueueGet(queue)) {
        OutByte(c);
        if (copy >= 0) QueuePut(c, copy);
    }
}

void WriteNumber(int32_t value, bool wide) {
    if (value < 0) {
        OutByte(kUs);
    } else if (wide) {
        ParamDecLong(static_cast<uint32_t>(value));
    } else {
        ParamDecWord(value);
    }
}

void WriteSummary(RtfReader& r, Summary& s) {
    CodeBegin(codes::DocumentSummary);
    for (int f = kSubject; f < kTitle; ++f) {
        WriteQueueText(s.queues[f], -1);
        OutByte(kUs);
    }
    // The title stands in field 6 as the group gives it and in field 9, where the catalogue
    // puts a document's title; only a document without one is named by its file there.
    int title = s.queues[kTitle];
    bool has_title = title >= 0 && QueueLength(title) > 0;
    int copy = has_title ? QueueNew(kFieldBlock) : -1;
    WriteQueueText(title, copy);
    OutByte(kUs);
    OutByte(kUs);  // 7: created
    OutByte(kUs);  // 8: revised
    if (copy >= 0) {
        WriteQueueText(copy, -1);
        OutByte(kUs);
        QueueFree(copy);
    } else {
        WriteEscapedText(r, SourceFileName(r).c_str());
        OutByte(kUs);
    }
    for (int f = 10; f <= 14; ++f)
        OutByte(kUs);
    WriteNumber(s.pages, false);
    WriteNumber(s.characters, true);
    WriteNumber(s.words, true);
    WriteNumber(s.minutes, true);
    OutByte(kUs);  // 19: revision
    WriteNumber(s.version, false);
    CodeEnd();
}

}  // namespace

int ReadInformationGroup(RtfReader& r, int, int) {
    Summary s;
    int32_t pending = r.doc.pending_changes;
    r.doc.pending_changes = 0;
    for (int& q : s.queues)
        q = QueueNew(kFieldBlock);
    ReadFields(r, s);
    bool behind_first = SuspendOutputHold(r);
    WriteSummary(r, s);
    if (behind_first) ResumeOutputHold(r);
    for (int q : s.queues) {
        if (q >= 0) QueueFree(q);
    }
    r.doc.pending_changes = pending;
    return 0;
}

}  // namespace pvx::rtf
