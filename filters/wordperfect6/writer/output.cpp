/*
 * Frames the writer's functions as little-endian bytes and reads the parameters of input records
 * one at a time. Handlers gather data in a Bytes object and pass it to WriteFunction, which sends
 * it to the current output. ReadDec and ReadHex ask AtRecordEnd first; it notes the end of input
 * in the run's input_ended, and from then on both return -1 without touching the input.
 */
#include "writer/output.h"

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/writer_run.h"

namespace pvx::wp6::writer {

Bytes& Bytes::Chars(const std::string& text) {
    for (unsigned char c : text)
        U16(c >= 0x80 ? 0xFF00 | c : c);
    return *this;
}

void OutInt16(int value) {
    OutByte(value & 0xFF);
    OutByte((value >> 8) & 0xFF);
}

void WriteFunction(int group, int subgroup, int flags, const std::vector<uint8_t>& data) {
    // The eight extra bytes are the frame itself: group and size at both ends, subgroup and flags.
    // Two bytes of data give size 10.
    const int size = static_cast<int>(data.size()) + 8;
    OutByte(group);
    OutByte(subgroup);
    OutInt16(size);
    OutByte(flags);
    for (uint8_t b : data)
        OutByte(b);
    OutInt16(size);
    OutByte(group);
}

std::string ReadTextParam(size_t limit) {
    std::string text;
    for (;;) {
        const int b = InByte();
        if (b == -1 || b == kUs) return text;
        if (b == kRs) {
            UnreadByte(b);
            return text;
        }
        if (b == kEsc) {
            CodeSkip();
            continue;
        }
        if (text.size() < limit) text += static_cast<char>(b);
    }
}

bool AtRecordEnd() {
    // Once the input has ended, looking again would count as reading past its end.
    Run& w = W();
    if (w.input_ended) return true;
    const int b = InByte();
    if (b == -1) {
        w.input_ended = true;
        return true;
    }
    UnreadByte(b);
    return b == kRs;
}

int ReadDec() {
    return AtRecordEnd() ? -1 : ParamDecRead();
}

int ReadHex() {
    return AtRecordEnd() ? -1 : ParamHexRead();
}

int ReadOptionalDec() {
    const int b = InByte();
    if (b == -1) return -1;
    if (b == kUs) return -1;  // an empty parameter: missing
    UnreadByte(b);
    if (b == kRs) return -1;
    // A parameter beginning with A is taken as a word and consumed up to its US; an RS goes back
    // for the caller.
    if (b == 'A' || b == 'a') {
        for (;;) {
            const int c = InByte();
            if (c == -1 || c == kUs) return -1;
            if (c == kRs) {
                UnreadByte(c);
                return -1;
            }
        }
    }
    return ParamDecRead();
}

}  // namespace pvx::wp6::writer
