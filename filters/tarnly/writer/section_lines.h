// Lines of the document's head, written at one indent level into one queue.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "writer/queue_text.h"
#include "writer/writer_state.h"

namespace pvx::tarnly::writer {

// Writes lines at one indent level into one queue.
class Lines {
  public:
    Lines(TarnlyWriter& w, int queue) : w_(w), queue_(queue) {}
    ~Lines() { w_.line_indent_level = 0; }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;

    Lines& At(int level) {
        w_.line_indent_level = level;
        return *this;
    }
    Lines& Text(const std::string& text) {
        QueueLine(w_, text, queue_);
        return *this;
    }
    Lines& Number(int32_t value) {
        QueueNumberLine(w_, value, queue_);
        return *this;
    }
    Lines& Full(int32_t value) {
        QueueFullNumberLine(w_, value, queue_);
        return *this;
    }
    Lines& Numbers(std::initializer_list<int32_t> values) {
        for (int32_t v : values)
            Number(v);
        return *this;
    }

  private:
    TarnlyWriter& w_;
    int queue_;
};

}  // namespace pvx::tarnly::writer
