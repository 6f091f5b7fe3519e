#include "writer/paragraph_move.h"

#include <string>
#include <vector>

#include "pvx/queue.h"
#include "writer/queue_text.h"

namespace pvx::tarnly::writer {

namespace {

constexpr int32_t kBlock = 4096;

// What the bytes being moved belong to: body text (the paragraph's own, or the text of a
// note or header inside it) or the parameters of a tag. A reader reads each body text with a
// tokenizer of its own, which starts at the start of a line.
struct Context {
    bool body = true;
    bool line_start = true;
};

class Mover {
  public:
    Mover(TarnlyWriter& w, int weights) : w_(w), counter_(weights) {
        contexts_.push_back({true, w.text.line_start});
    }

    void Take(int b);
    // The line state of the body text the next bytes will belong to.
    void Finish() {
        Flush();
        for (auto c = contexts_.rbegin(); c != contexts_.rend(); ++c) {
            if (c->body) {
                w_.text.line_start = c->line_start;
                break;
            }
        }
    }

  private:
    enum class Phase { Normal, AfterLess, TagLetter, Selector };

    bool Outer() const { return contexts_.size() == 1; }
    bool InTag() const { return !contexts_.back().body; }
    void Push(bool body) { contexts_.push_back({body, true}); }
    void Pop() {
        if (contexts_.size() > 1) contexts_.pop_back();
    }
    void Emit(int b) {
        out_.push_back(static_cast<char>(b));
        if (out_.size() >= static_cast<size_t>(kBlock)) Flush();
    }
    void Flush() {
        QueueText(out_, w_.text.body);
        out_.clear();
    }
    void Character() { contexts_.back().line_start = false; }
    void TakeNormal(int b);
    void TakeAfterLess(int b);

    TarnlyWriter& w_;
    int64_t counter_;
    std::vector<Context> contexts_;
    Phase phase_ = Phase::Normal;
    int copy_left_ = 0;             // bytes of an escape still to come
    bool body_after_copy_ = false;  // a header's text begins once its selector is complete
    std::string out_;
};

void Mover::Take(int b) {
    if (copy_left_ > 0) {
        Emit(b);
        ++counter_;
        if (--copy_left_ == 0 && body_after_copy_) {
            body_after_copy_ = false;
            Push(true);
        }
        return;
    }
    switch (phase_) {
        case Phase::AfterLess:
            phase_ = Phase::Normal;
            TakeAfterLess(b);
            break;
        case Phase::TagLetter:
            phase_ = Phase::Normal;
            Emit(b);
            if (b == 'F') {
                Push(true);
            } else if (b == 'H' || b == 'h') {
                phase_ = Phase::Selector;
            } else if (b != '>') {
                Push(false);
            }
            break;
        case Phase::Selector:
            phase_ = Phase::Normal;
            Emit(b);
            if (b == '<') {
                copy_left_ = 3;
                body_after_copy_ = true;
            } else if (b != '>') {
                Push(true);
            }
            break;
        case Phase::Normal:
            TakeNormal(b);
            break;
    }
    ++counter_;
    if (b == '\n') counter_ = 0;
}

void Mover::TakeAfterLess(int b) {
    Emit(b);
    if (InTag()) {
        copy_left_ = 2;  // an escape inside a tag: "<", selector, character, closing byte
        return;
    }
    switch (b) {
        case '<':
            Character();
            break;
        case ';':
        case '[':
            copy_left_ = 1;
            Character();
            break;
        case '*':
        case '/':
        case '\\':
            copy_left_ = 2;
            Character();
            break;
        case '+':
        case '-':
            copy_left_ = 2;
            break;
        default:
            // "<:" and, as a reader takes it, "<" before any other byte: a tag follows.
            phase_ = Phase::TagLetter;
            break;
    }
}

void Mover::TakeNormal(int b) {
    if (InTag()) {
        Emit(b);
        if (b == '<') phase_ = Phase::AfterLess;
        if (b == '>') Pop();
        return;
    }
    if (Outer() && b != '\r' && b != '\n' && counter_ > kLineLimit) {
        Emit('\r');
        Emit('\n');
        counter_ = 0;
        contexts_.back().line_start = true;
    }
    switch (b) {
        case '<':
            Emit(b);
            phase_ = Phase::AfterLess;
            break;
        case '>':
            Emit(b);
            Pop();
            break;
        case '\n':
            Emit(b);
            contexts_.back().line_start = true;
            break;
        case '\r':
        case '\t':
            Emit(b);
            break;
        case '@':
            if (Outer() && contexts_.back().line_start) Emit('@');
            Emit(b);
            Character();
            break;
        default:
            Emit(b);
            Character();
            break;
    }
}

}  // namespace

int64_t MoveParagraph(TarnlyWriter& w, int weights) {
    Mover mover(w, weights);
    int64_t moved = 0;
    uint8_t block[kBlock];
    for (;;) {
        const int32_t n = QueueGetBytes(w.text.paragraph, block, kBlock);
        if (n <= 0) break;
        for (int32_t i = 0; i < n; ++i)
            mover.Take(block[i]);
        moved += n;
    }
    mover.Finish();
    return moved;
}

void WriteBodyTag(TarnlyWriter& w, const std::string& tag) {
    QueueText(tag, w.text.body);
}

}  // namespace pvx::tarnly::writer
