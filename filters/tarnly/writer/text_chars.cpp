/*
 * Turns single characters into the bytes a document holds for them and queues them. Each value is
 * reduced to a byte and tried against the escapes both syntaxes share; only 32 to 127 reach a
 * syntax's own switch. WriteCharacter picks syntax and queue from the writer's quoted-run and
 * text-parameter state. The string filters at the end drop what a tag cannot hold instead of
 * escaping it.
 */
#include "writer/text_chars.h"

#include "writer/layouts.h"
#include "writer/queue_text.h"

namespace pvx::tarnly::writer {

namespace {

// Bytes 128-255 and control characters, common to both syntaxes.
bool AppendCommon(std::string& out, int ch) {
    if (ch < 32) {
        out += '_';
    } else if (ch < 128) {
        return false;
    } else if (ch < 192) {
        out += "</";
        out += static_cast<char>(ch - 64);
        out += '>';
    } else {
        // Subtracting 128 keeps x between 64 and 127: 0xE9 (233) gives 105, written <\i>.
        out += "<\\";
        out += static_cast<char>(ch - 128);
        out += '>';
    }
    return true;
}

// Values beyond a byte stand for their low byte; 0 and -1 (no character) for "_".
int ByteOf(int ch) {
    if (ch <= 0) return 0;
    // 0x141 comes out as "A", while 0x100 leaves 0 and so "_".
    return ch & 0xFF;
}

}  // namespace

void AppendBodyChar(std::string& out, int ch) {
    ch = ByteOf(ch);
    if (AppendCommon(out, ch)) return;
    switch (ch) {
        case '<':
            out += "<<";
            break;
        case '>':
            out += "<;>";
            break;
        case '[':
            out += "<[>";
            break;
        default:
            out += static_cast<char>(ch);
            break;
    }
}

void AppendTagChar(std::string& out, int ch) {
    ch = ByteOf(ch);
    if (AppendCommon(out, ch)) return;
    switch (ch) {
        case '<':
            out += "<*\\>";
            break;
        case '>':
            out += "<*^>";
            break;
        default:
            out += static_cast<char>(ch);
            break;
    }
}

void PutBodyChar(int ch, int queue) {
    std::string bytes;
    AppendBodyChar(bytes, ch);
    QueueText(bytes, queue);
}

void PutTagChar(int ch, int queue) {
    std::string bytes;
    AppendTagChar(bytes, ch);
    QueueText(bytes, queue);
}

void WriteCharacter(TarnlyWriter& w, int ch) {
    if (w.in_text_parameter) {
        const int b = ByteOf(ch);
        // Only zero is replaced here; other control characters stay as they are for the caller's
        // encoding.
        QueueText(std::string(1, static_cast<char>(b == 0 ? '_' : b)), w.text.paragraph);
        return;
    }
    if (w.quoted_run_mode == 1)
        PutTagChar(ch, w.text.paragraph);
    else
        PutBodyChar(ch, w.text.paragraph);
    // In mode 2 the paragraph holds the text in body syntax, and the entry gets its copy in tag
    // syntax.
    if (w.quoted_run_mode == 2) PutTagChar(ch, w.quoted_run_queue);
}

void CharacterWritten(TarnlyWriter& w) {
    if (w.in_text_parameter) return;
    w.state.text_in_paragraph = true;
    AdvanceColumns(w, 1);
}

std::string StyleNameOf(const std::string& raw) {
    std::string name;
    for (char c : raw) {
        // Unsigned, or bytes from 128 up would count as control characters where char is signed.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == '@') continue;
        // Tested after the skip, so characters left out do not use up the 13.
        if (name.size() >= static_cast<size_t>(kStyleNameKept)) break;
        name += c;
    }
    return name;
}

std::string TagTextOf(const std::string& raw, bool no_commas) {
    std::string text;
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == '<' || b == '>' || (no_commas && b == ',')) continue;
        text += c;
    }
    return text;
}

}  // namespace pvx::tarnly::writer
