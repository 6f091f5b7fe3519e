// Intermediate streams for the writer's tests, written as the bytes of the format.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "pvx/catalogue.h"
#include "pvx/records.h"

namespace rtfwtest {

// A stream: text and records. Parameters are given as they are written, each gets its US.
class Stream {
  public:
    Stream& Text(std::string_view text) {
        bytes_ += text;
        return *this;
    }
    Stream& Rec(int code, std::initializer_list<std::string_view> params = {}) {
        Head(code);
        for (std::string_view p : params) {
            bytes_ += p;
            bytes_ += static_cast<char>(pvx::kUs);
        }
        bytes_ += static_cast<char>(pvx::kRs);
        return *this;
    }
    // A record whose parameters are raw bytes, frame bytes and nested records included.
    Stream& Raw(int code, std::string_view body) {
        Head(code);
        bytes_ += body;
        bytes_ += static_cast<char>(pvx::kRs);
        return *this;
    }
    Stream& Source(int filter = 19) {
        return Rec(pvx::codes::SourceFilterId, {std::to_string(filter)});
    }
    Stream& Par() { return Rec(pvx::codes::HardReturn); }
    const std::string& bytes() const { return bytes_; }

    // The record alone, for nesting in another record's parameters.
    static std::string Record(int code, std::initializer_list<std::string_view> params = {}) {
        Stream s;
        s.Rec(code, params);
        return s.bytes();
    }

  private:
    void Head(int code) {
        bytes_ += static_cast<char>(pvx::kEsc);
        bytes_ += static_cast<char>(pvx::kGs);
        for (int i = 0; i < 3; ++i)
            bytes_ += pvx::CodeLetter(code, i);
    }

    std::string bytes_;
};

}  // namespace rtfwtest
