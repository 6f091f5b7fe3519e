// Hidden and deleted text, and raw RTF groups that the reader could not convert.
#include "writer/wrapped_text.h"

#include "pvx/records.h"
#include "pvx/stream.h"
#include "writer/char_attributes.h"
#include "writer/dispatch.h"
#include "writer/handlers.h"
#include "writer/rtf_output.h"
#include "writer/writer_main.h"
#include "writer/writer_state.h"

namespace pvx {

namespace {

int WrapAttribute(int parameter, int code, uint32_t bit) {
    WriteWord(parameter);
    Writer().attributes |= bit;
    WriteWrappedText(parameter, code);
    // The off handler clears the bit, consumes this RS and writes the attributes again.
    UnreadByte(kRs);
    return AttributeOff(parameter, code);
}

}  // namespace

int WriteWrappedText(int, int) {
    for (;;) {
        int byte = InByte();
        if (byte == -1 || byte == kRs) return 0;
        if (byte >= 32) {
            WriteTextByte(byte);
        } else if (byte == kEsc) {
            if (RtfDispatchCode() != 0) Writer().error = 12;
        }
    }
}

int HiddenTextWrapper(int parameter, int code) {
    return WrapAttribute(parameter, code, kAttrHidden);
}

int DeletedTextWrapper(int parameter, int code) {
    return WrapAttribute(parameter, code, kAttrDeleted);
}

int CopyUnconvertedGroup(int, int) {
    // The group is the source document's own RTF, copied as it stood. Its braces are kept
    // balanced, and a backslash at its very end is dropped, so that however the stream
    // was made the group cannot close or reopen the document around it.
    int depth = 0;
    bool escape = false;
    for (;;) {
        int byte = InByte();
        if (byte == -1 || byte == kRs) break;
        if (escape) {
            OutByte('\\');
            OutByte(byte);
            escape = false;
            continue;
        }
        if (byte == '\\') {
            escape = true;
            continue;
        }
        if (byte == '{') ++depth;
        if (byte == '}') {
            if (depth == 0) continue;
            --depth;
        }
        OutByte(byte);
    }
    for (; depth > 0; --depth)
        OutByte('}');
    return 0;
}

}  // namespace pvx
