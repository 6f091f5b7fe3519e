#!/usr/bin/env python3
"""Writes the character tables of the spelling engine.

    python3 spell/tools/gen_tables.py [output file]

The output defaults to spell/src/charset/generated_tables.cpp. The library, the dictionary
compiler and the morphology stand-in all take their tables from it, so the words a compiled
dictionary holds and the words the library looks up are folded the same way.

The engine works on single bytes in its own character code. Three code pages stand behind it:
Windows 1252 for the general code (every language but Czech and Russian), 1250 for Czech and
1251 for Russian. For each the file holds:

- the caller-to-engine table of bytes 128-255 (the engine-to-caller table is its inverse, built
  at run time): the general code exchanges five pairs of bytes, the Czech and Russian codes move
  their capitals and small letters 32 apart;
- the Unicode character behind each caller byte 128-255 (0 where the page defines none), for the
  tools that read and write UTF-8;
- the class table: one 32-bit word of class bits per engine byte.

Class bits follow the letters of the page: ClassUpper only where the small letter lies exactly
32 above the capital in the engine code (other capitals, such as S and Z with caron in the
general code, count as small letters); vowels are a e i o u y with their accented forms.

The build does not run this script; run it by hand after changing it and commit the output.
"""

import os
import sys
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "src", "charset", "generated_tables.cpp")

GENERAL_EXCHANGES = [(0x8C, 0xD7), (0x9C, 0xF7), (0x9F, 0xDD), (0xA4, 0xA8), (0xFD, 0xFF)]

CZECH_ROWS = [
    "80 81 82 83 84 85 86 87 88 89 99 8B 96 9B 9E 9C",
    "A7 A1 A2 A3 A4 A5 8C 8D A8 8E B9 8F B6 BB BE BC",
    "90 B7 92 93 94 91 A6 97 98 A9 9A AB AC 9D AE 9F",
    "B0 8A B2 B3 B4 AA AD A0 B8 B1 BA AF 95 BD B5 BF",
]
RUSSIAN_ROWS = [
    "82 83 9A A3 9C 9D 9E 9F 98 B0 89 B1 8A 8C 8B 8F",
    "A2 91 92 93 94 95 96 97 BF 99 A9 9B AA AC AB AF",
    "90 8E AE 88 B2 80 B3 AD 81 B4 84 B5 B6 8D B7 87",
    "B8 B9 86 A6 A0 BA BB BC A1 BE A4 BD A8 85 A5 A7",
]

CLASS_H = 0x80000000
CLASS_UPPER = 0x40000000
CLASS_LOWER = 0x20000000
CLASS_VOWEL = 0x10000000
CLASS_DIGIT = 0x08000000
CLASS_ACUTE = 0x04000000
CLASS_OPENING = 0x00400000
CLASS_SENTENCE_END = 0x00800000
CLASS_CLOSING = 0x00200000
CLASS_DIAERESIS = 0x00040000
CLASS_GRAVE = 0x00020000
CLASS_CIRCUMFLEX = 0x00004000
CLASS_ELIDE_I = 0x00001000
CLASS_ELIDE_EI = 0x00000800
CLASS_NON_WORD = 0x00000400
CLASS_SHARP_S = 0x00000040

# Punctuation that may stand before a word: quotes, brackets, hyphen, asterisk (and the Spanish
# inverted marks).
OPENING = set("\"'([{<*-\u00ab\u2039\u201c\u2018\u201e\u201a\u00bf\u00a1")
# After a word: sentence ends, and closing brackets, quotes and the comma.
SENTENCE_END = set(".!?:;\u2026")
CLOSING = set("\"')]}>,\u00bb\u203a\u201d\u2019")


def rows_to_table(rows):
    table = []
    for row in rows:
        table.extend(int(v, 16) for v in row.split())
    # Bytes 0xC0-0xFF are unchanged.
    table.extend(range(0xC0, 0x100))
    return table


def general_table():
    table = list(range(0x80, 0x100))
    for a, b in GENERAL_EXCHANGES:
        table[a - 0x80], table[b - 0x80] = b, a
    return table


def page_unicode(page):
    out = []
    for byte in range(0x80, 0x100):
        try:
            out.append(ord(bytes([byte]).decode("cp%d" % page)))
        except UnicodeDecodeError:
            out.append(0)
    return out


def base_letter(ch):
    decomposed = unicodedata.normalize("NFD", ch)
    return decomposed[0], decomposed[1:]


def classify(ch, upper_ok):
    """Class bits of one character; upper_ok: its small letter lies 32 above it."""
    if ch == "":
        return CLASS_NON_WORD
    bits = 0
    cat = unicodedata.category(ch)
    if ch in "0123456789":
        return CLASS_DIGIT
    if cat.startswith("L"):
        if ch == "\u00df":
            return CLASS_SHARP_S
        if ch.isupper() and upper_ok:
            bits |= CLASS_UPPER
        else:
            bits |= CLASS_LOWER
        base, marks = base_letter(ch)
        low = base.lower()
        if low in "aeiouy" and base.isascii():
            bits |= CLASS_VOWEL
            if "\u0301" in marks:
                bits |= CLASS_ACUTE
            if "\u0308" in marks:
                bits |= CLASS_DIAERESIS
            if "\u0300" in marks:
                bits |= CLASS_GRAVE
            if "\u0302" in marks:
                bits |= CLASS_CIRCUMFLEX
        if low == "h" and base.isascii() and not marks:
            bits |= CLASS_H
        if low == "i" and base.isascii() and not marks:
            bits |= CLASS_ELIDE_I | CLASS_ELIDE_EI
        if low == "e" and base.isascii() and marks in ("", "\u0300"):
            bits |= CLASS_ELIDE_EI
        return bits
    bits = CLASS_NON_WORD
    if ch == "\u00b4":
        bits |= CLASS_ACUTE
    if ch in OPENING:
        bits |= CLASS_OPENING
    if ch in SENTENCE_END:
        bits |= CLASS_SENTENCE_END
    if ch in CLOSING:
        bits |= CLASS_CLOSING
    return bits


def class_table(to_engine, unicode_of):
    """to_engine: caller byte 128-255 -> engine byte; unicode_of: caller byte 128-255 -> char."""
    engine_to_caller = [0] * 256
    for b in range(128):
        engine_to_caller[b] = b
    for i, e in enumerate(to_engine):
        engine_to_caller[e] = 0x80 + i

    def char_of_engine(e):
        c = engine_to_caller[e]
        if c < 0x80:
            return chr(c) if c != 0 else ""
        code = unicode_of[c - 0x80]
        return chr(code) if code else ""

    table = []
    for e in range(256):
        if e in (1, 2, 3):
            # The wildcard characters and the soft-hyphen code are word characters.
            table.append(0)
            continue
        ch = char_of_engine(e)
        if ch and unicodedata.category(ch) == "Cc":
            table.append(CLASS_NON_WORD)
            continue
        upper_ok = False
        if ch and ch.isupper() and e + 32 < 256:
            small = char_of_engine(e + 32)
            upper_ok = small != "" and small == ch.lower()
        table.append(classify(ch, upper_ok))
    return table


def emit_bytes(name, values):
    lines = ["const uint8_t %s[128] = {" % name]
    for i in range(0, 128, 16):
        lines.append("    " + ", ".join("0x%02X" % v for v in values[i:i + 16]) + ",")
    lines.append("};")
    return lines


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    pages = [("General", 1252, general_table()), ("Czech", 1250, rows_to_table(CZECH_ROWS)),
             ("Russian", 1251, rows_to_table(RUSSIAN_ROWS))]
    lines = [
        "// Generated by spell/tools/gen_tables.py; do not edit.",
        "// Caller-to-engine bytes, the Unicode character of each caller byte and the class",
        "// bits of each engine byte, for the general (1252), Czech (1250) and Russian (1251) codes.",
        '#include "charset/tables.h"',
        "",
        "namespace spell::charset {",
        "",
    ]
    for name, page, to_engine in pages:
        assert sorted(to_engine) == list(range(0x80, 0x100)), name
        lines += emit_bytes("k%sToEngine" % name, to_engine)
        lines.append("")
    for name, page, _ in pages:
        uni = page_unicode(page)
        lines.append("const uint16_t k%sUnicode[128] = {" % name)
        for i in range(0, 128, 8):
            lines.append("    " + ", ".join("0x%04X" % v for v in uni[i:i + 8]) + ",")
        lines.append("};")
        lines.append("")
    for name, page, to_engine in pages:
        table = class_table(to_engine, page_unicode(page))
        lines.append("const uint32_t k%sClasses[256] = {" % name)
        for i in range(0, 256, 6):
            lines.append("    " + ", ".join("0x%08X" % v for v in table[i:i + 6]) + ",")
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace spell::charset")
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with open(out_path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
