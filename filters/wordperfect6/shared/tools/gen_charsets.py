#!/usr/bin/env python3
"""Writes the WordPerfect 6 character-set tables of both WordPerfect filters.

    python3 filters/wordperfect6/shared/tools/gen_charsets.py [output file]

The output defaults to filters/wordperfect6/shared/wp6_charset_rows.cpp beside this directory.
The build does not run this script; run it by hand after changing it and commit the output.

A WordPerfect character is a pair (character set, number). Which character a pair stands for
is taken from libwpd, an independent reader of the format: the script writes a small document
that holds every number of every set as an extended-character function, has `wpd2text`
(package libwpd-tools) print it, and reads the character printed for each pair. That is the
reader's output, not its code. A pair it prints as a blank, or as more than one character once
composed (NFC), has no character here.

Each character is then looked up in the eight code pages of the table columns, with the
runtime's own maps of those pages (filters/runtime/tools/gen_codepage_table.py), so that a
byte written in a page translates back as the runtime translates it: 437 (with the screen
glyphs of its control bytes for the bullet, the white circle, the pilcrow and the section sign),
819 (Windows 1252), 850, 9999 (Macintosh Roman), 8591 and 8592 (ISO 8859-1 and -2), 9998 (the
Symbol font's public encoding) and 866, whose column holds the ISO 8859-5 Cyrillic bytes. Only
true equivalents go in: a row exists for a number that has one in at least one page, and no
look-alike is invented.

A few cells are fixed by hand (FIXED below): the rows that the filters' callers have always
relied on, such as the bullet of set 4 as the middle dot of the PC pages, and the overlay
stroke of set 1 number 4 as the hyphen of the Windows set.
"""

import os
import struct
import subprocess
import sys
import tempfile
import unicodedata

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "runtime", "tools"))

import gen_codepage_table  # noqa: E402

# Table columns, in order.
PAGES = [437, 819, 850, 9999, 8591, 8592, 9998, 866]
# The sets with a table, and the highest number each may hold.
SETS = {1: 239, 3: 55, 4: 78, 5: 221, 6: 240, 7: 128, 8: 215, 10: 209}

# (set, number) -> {page: byte, or -1 for none}: cells fixed by hand. A row named here exists
# whatever the character lookup finds.
FIXED = {
    (1, 23): {437: 225, 819: 223, 850: 225, 9999: 167, 8591: 223, 8592: 223, 9998: -1, 866: -1},
    (3, 0): {437: 176, 819: -1, 850: 176, 9999: -1, 8591: -1, 8592: -1, 9998: -1, 866: -1},
    (4, 0): {437: 250, 819: 149, 850: 250, 9999: 161, 8591: 183, 8592: -1, 9998: 183, 866: -1},
    (4, 5): {437: 20, 819: 182, 850: 244, 9999: 166, 8591: 182, 8592: -1, 9998: -1, 866: -1},
    (4, 37): {437: 9, 850: 9},
    (7, 0): {437: 244, 819: -1, 850: -1, 9999: -1, 8591: -1, 8592: -1, 9998: 243, 866: -1},
    (8, 1): {437: 224, 819: -1, 850: -1, 9999: -1, 8591: -1, 8592: -1, 9998: 97, 866: -1},
    (8, 7): {437: -1, 819: -1, 850: -1, 9999: -1, 8591: -1, 8592: -1, 9998: 103, 866: -1},
    (10, 2): {437: -1, 819: -1, 850: -1, 9999: -1, 8591: -1, 8592: -1, 9998: -1, 866: 177},
    (1, 4): {819: 45},
}


def wp6_document(body):
    """A WordPerfect 6.1 document without packets around the given document area."""
    index = struct.pack("<BBHHIHH", 2, 0, 1, 0, 0, 0, 0) + bytes(14)
    area = 16 + len(index)
    header = b"\xffWPC" + struct.pack("<I", area) + bytes([1, 0x0A, 2, 1, 0, 0])
    return header + struct.pack("<H", 16) + index + body


def printed_characters():
    """(set, number) -> the text wpd2text prints for it."""
    body = b""
    for s, last in SETS.items():
        for n in range(last + 1):
            body += b"%d:%d=[" % (s, n) + bytes([0xF0, n, s, 0xF0]) + b"]" + bytes([0xCC])
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "sets.wpd")
        with open(path, "wb") as f:
            f.write(wp6_document(body))
        text = subprocess.run(["wpd2text", path], check=True, capture_output=True).stdout
    result = {}
    for line in text.decode("utf-8").split("\n"):
        if "=[" not in line or not line.endswith("]"):
            continue
        key, value = line[:-1].split("=[", 1)
        s, n = key.split(":")
        result[(int(s), int(n))] = value
    return result


def page_maps():
    """character -> byte for each column's page: the runtime's maps of bytes from 128 up (the
    Symbol font's from 32), and printable ASCII, which every page but the Symbol font shares."""
    maps = gen_codepage_table.build_maps()
    # The PC page draws its grave accent like an opening quote; that is a look-alike, not the
    # quotation mark.
    if maps[437].get("\u2018") == 0x60:
        del maps[437]["\u2018"]
    maps[866] = gen_codepage_table.codec_map("iso8859_5", 0xA0)
    for page in PAGES:
        if page != 9998:
            for byte in range(0x21, 0x7F):
                maps[page].setdefault(chr(byte), byte)
    return maps


def cells(char, maps):
    if char is None:
        return [-1] * len(PAGES)
    return [maps[page].get(char, -1) for page in PAGES]


def rows_of(printed, maps):
    tables = {}
    for s, last in SETS.items():
        rows = []
        for n in range(last + 1):
            text = unicodedata.normalize("NFC", printed.get((s, n), ""))
            char = text if len(text) == 1 and text != " " else None
            values = cells(char, maps)
            fixed = FIXED.get((s, n))
            if fixed:
                values = [fixed.get(page, v) for page, v in zip(PAGES, values)]
            if fixed or any(v != -1 for v in values):
                rows.append((n, values, char))
        tables[s] = rows
    return tables


def write(path, tables):
    lines = [
        "// Generated by tools/gen_charsets.py; do not edit. Each row: the number within its",
        "// set, then its byte in code pages 437, 819, 850, 9999, 8591, 8592, 9998 and 866",
        "// (-1: none), and the Unicode character it stands for.",
        '#include "shared/wp6_charsets.h"',
        '',
        '#include <iterator>',
        "",
        "namespace pvx::wp6 {",
        "namespace {",
        "",
    ]
    for s, rows in tables.items():
        lines.append("constexpr CharsetRow kSet%d[] = {" % s)
        for n, values, char in rows:
            code = "0x%04X" % ord(char) if char else "0"
            lines.append("    {%d, {%s}, %s}," % (n, ", ".join(str(v) for v in values), code))
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace")
    lines.append("")
    lines.append("const CharsetTable kCharsetTables[kCharsetTableCount] = {")
    for s in tables:
        lines.append("    {%d, kSet%d, static_cast<int>(std::size(kSet%d))}," % (s, s, s))
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace pvx::wp6")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "wp6_charset_rows.cpp")
    tables = rows_of(printed_characters(), page_maps())
    write(out, tables)
    for s, rows in tables.items():
        columns = [sum(1 for _, values, _ in rows if values[i] != -1) for i in range(len(PAGES))]
        print("set %2d: %3d rows, columns %s" % (s, len(rows), columns))


if __name__ == "__main__":
    main()
