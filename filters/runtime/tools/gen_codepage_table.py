#!/usr/bin/env python3
"""Writes the code page translation tables of the filter runtime.

    python3 filters/runtime/tools/gen_codepage_table.py [output directory]

The output directory defaults to filters/runtime/src beside this script. Two files are
written: codepage_table.cpp (275 rows of 9 bytes: the bytes of columns 437, 9999, 850, 819,
8591, 9998, 8592 and 9997, then the availability mask) and codepage_table_later.cpp (the
Tarnly Pro writer's edition: 277 rows of 16 bytes: those eight columns plus 852 and 1250,
two zero bytes and a 32-bit little-endian mask). The build does not run this script; run it
by hand after changing it and commit both outputs.

A row is one character. A cell whose mask bit is set holds the byte that the column's code
page assigns to the character (or one of the glyph equivalents listed in EQUIVALENTS); a
cell whose bit is clear holds a replacement byte for that code page, or 0 when there is none.
The character sets come from Python's codecs, except the Symbol font's encoding, which Python
does not carry and which is written out below. Macintosh Roman is taken as it was before the
euro sign (0xDB the currency sign); the Windows character set as the codec has it today, with
the euro sign and Z with caron.

Rows, in order: code page 437's bytes 0x80-0xFE; the characters of the Latin-1, Windows, 850
and Macintosh columns that 437 lacks (with 437's glyph bytes where it draws them) and the
Symbol font's arrows; the ISO 8859-2 letters no other column holds; code page 9997's seven.
The script stops when the groups do not come to 127, 93, 48 and 7 rows.
"""

import codecs
import os
import sys
import unicodedata

# Columns of the table, in order.
PAGES = [437, 9999, 850, 819, 8591, 9998, 8592, 9997, 852, 1250]
COL = {page: index for index, page in enumerate(PAGES)}
STANDARD_COLUMNS = 8
LATER_COLUMNS = 10

# The Symbol font's encoding, bytes 0x20 to 0xFF as Unicode (0000: no character). Positions
# that Unicode gives only private-use values (the bracket and arrow extenders, the sans-serif
# copyright marks) stay here; no row ever matches them.
SYMBOL_HEX = (
    "0020002122000023220300250026220D002800292217002B002C2212002E002F"  # 0x20
    "0030003100320033003400350036003700380039003A003B003C003D003E003F"  # 0x30
    "22450391039203A70394039503A603930397039903D1039A039B039C039D039F"  # 0x40
    "03A0039803A103A303A403A503C203A9039E03A80396005B2234005D22A5005F"  # 0x50
    "F8E503B103B203C703B403B503C603B303B703B903D503BA03BB03BC03BD03BF"  # 0x60
    "03C003B803C103C303C403C503D603C903BE03C803B6007B007C007D223C0000"  # 0x70
    "0000000000000000000000000000000000000000000000000000000000000000"  # 0x80
    "0000000000000000000000000000000000000000000000000000000000000000"  # 0x90
    "000003D2203222642044221E0192266326662665266021942190219121922193"  # 0xA0
    "00B000B12033226500D7221D2202202200F72260226122482026F8E6F8E721B5"  # 0xB0
    "21352111211C21182297229522052229222A2283228722842282228622082209"  # 0xC0
    "2220220700AE00A92122220F221A22C500AC2227222821D421D021D121D221D3"  # 0xD0
    "22C42329F8E8F8E9F8EA2211F8EBF8ECF8EDF8EEF8EFF8F0F8F1F8F2F8F3F8F4"  # 0xE0
    "0000232A222B2320F8F52321F8F6F8F7F8F8F8F9F8FAF8FBF8FCF8FDF8FE0000"  # 0xF0
)

# Glyph names that the Symbol font shares with characters of other code points: its "mu",
# "Delta" and "Omega" serve the micro sign, the increment and the ohm sign as well, and its
# "lozenge" is the lozenge (the table above gives the diamond operator).
SYMBOL_ALIASES = {"\u00b5": 0x6D, "\u2206": 0x44, "\u2126": 0x57, "\u25ca": 0xE0}

# Code page 437's bytes below 0x80 that stand for screen glyphs in document text.
GLYPHS_437 = {"\u2022": 0x07, "\u25cb": 0x09, "\u00b6": 0x14, "\u00a7": 0x15, "\u2018": 0x60}

# The seven characters of code page 9997, bytes 1 to 7. The first four are the Turkish
# letters; the last three have no character outside this page (None).
PAGE_9997 = ["\u011e", "\u011f", "\u0130", "\u0131", None, None, None]
PAGE_9997_FALLBACK = ["G", "g", "I", "i", None, None, None]


def codec_map(encoding, low, high=0x100, overrides=None):
    """character -> byte for the bytes low..high-1 of a codec; the lowest byte wins."""
    result = {}
    for byte in range(low, high):
        if overrides and byte in overrides:
            char = overrides[byte]
        else:
            try:
                char = bytes([byte]).decode(encoding)
            except UnicodeDecodeError:
                continue
        result.setdefault(char, byte)
    return result


def symbol_map():
    result = {}
    for byte in range(0x20, 0x100):
        value = int(SYMBOL_HEX[(byte - 0x20) * 4:(byte - 0x20) * 4 + 4], 16)
        if value:
            result.setdefault(chr(value), byte)
    for char, byte in SYMBOL_ALIASES.items():
        result.setdefault(char, byte)
    return result


def build_maps():
    maps = {
        # Group 1 covers 0x80-0xFE; 0xFF (no-break space) comes with the other pages' rows.
        437: codec_map("cp437", 0x80),
        # Macintosh Roman as it was before the euro sign took 0xDB.
        9999: codec_map("mac_roman", 0x80, overrides={0xDB: "\u00a4"}),
        850: codec_map("cp850", 0x80),
        819: codec_map("cp1252", 0x80),
        8591: codec_map("latin_1", 0xA0),
        9998: symbol_map(),
        8592: codec_map("iso8859_2", 0xA0),
        9997: {char: i + 1 for i, char in enumerate(PAGE_9997) if char},
        852: codec_map("cp852", 0x80),
        1250: codec_map("cp1250", 0x80),
    }
    for char, byte in GLYPHS_437.items():
        maps[437].setdefault(char, byte)
    return maps


# Glyph equivalents: cells that count as available although the characters differ.
# row character -> {code page: byte}
EQUIVALENTS = {
    "\u2500": {9999: 0x2D},                                      # box light horizontal
    "\u03a3": {9999: 0xB7},                                      # capital sigma: summation
    "\u03c6": {9999: 0xBF, 850: 0x9B, 819: 0xF8, 8591: 0xF8},    # small phi: o with stroke
    "\u2219": {9999: 0xA5, 850: 0xFA, 819: 0x95, 8591: 0xB7, 8592: 0xFF, 1250: 0x95},
    "\u00b7": {819: 0x95},                                       # middle dot (437 0xFA)
    "\u2022": {9999: 0xA1, 850: 0x07, 819: 0x95, 852: 0x07},     # bullet glyph 437 0x07
    "\u25cb": {9999: 0xA5, 850: 0x09, 819: 0xB0, 8591: 0xB0, 852: 0x09, 1250: 0xB0},
    "\u2018": {9999: 0xD4, 819: 0x91},                           # 437 0x60 as left quote
    "\u2013": {850: 0xF0},                                       # en dash: soft hyphen
    "\u0178": {8591: 0xFF},                                      # Y diaeresis: small y one
    "\u201a": {8592: 0xB2},                                      # low-9 quote: ogonek
    "\u02d8": {850: 0xF7},                                       # breve
    "\u00f0": {8592: 0xF0},                                      # small eth: d with stroke
    "\u00d0": {8592: 0xD0},                                      # capital eth
}

# Replacements that no rule below finds, tried in order; each is a character that the
# column may hold or an ASCII character.
REPLACEMENTS = {
    "\u00a0": " ", "\u00a1": "!", "\u00a2": "c", "\u00a3": "L", "\u00a5": "Y", "\u00a6": "|",
    "\u00a8": '"', "\u00a9": "c", "\u00aa": "a", "\u00ab": '"', "\u00ac": "-", "\u00ad": "-",
    "\u00ae": "r", "\u00af": "-", "\u00b0": "o", "\u00b1": "+", "\u00b4": "'", "\u00b5": "u",
    "\u00b7": ".", "\u00b8": ",", "\u00ba": "o", "\u00bb": '"', "\u00bf": "?", "\u00c6": "A",
    "\u00d0": "D", "\u00d7": "x", "\u00d8": "O", "\u00de": "T", "\u00df": "s", "\u00e6": "a",
    "\u00f0": "\u03b4", "\u00f7": ":", "\u00f8": "o", "\u00fe": "t", "\u0110": "D",
    "\u0111": "d", "\u0131": "i", "\u0141": "L", "\u0142": "l", "\u0152": "O", "\u0153": "o",
    "\u0192": "f", "\u02c6": "^", "\u02c7": "^", "\u02d9": ".", "\u02da": "\u00b0",
    "\u02db": ",", "\u02dc": "~",
    "\u02dd": '"', "\u0393": "G", "\u0398": "T", "\u03a3": "S", "\u03a6": "F", "\u03a9": "O",
    "\u03b1": "a", "\u03b4": "d", "\u03b5": "e", "\u03c0": "p", "\u03c3": "s", "\u03c4": "t",
    "\u03c6": "f", "\u2013": "-", "\u2014": "-", "\u2017": "_", "\u2018": "'", "\u2019": "'",
    "\u201a": ",", "\u201c": '"', "\u201d": '"', "\u201e": ",", "\u2020": "+", "\u2021": "+",
    "\u2022": "\u00b7", "\u2026": ".", "\u2030": "%", "\u2039": "<", "\u203a": ">",
    "\u2044": "/", "\u20a7": "P", "\u20ac": "E", "\u2122": "T", "\u2190": "<", "\u2192": ">",
    "\u2202": "d", "\u2206": "D", "\u220f": "\u03c0", "\u2211": "\u03a3", "\u2219": ".",
    "\u221a": "V", "\u2229": "n", "\u222b": "f", "\u2248": "~", "\u2260": "#",
    "\u2261": "=", "\u2264": "<", "\u2265": ">", "\u2310": "-", "\u2320": "|", "\u2321": "|",
    "\u25cb": "o", "\u25ca": "\u2666",
}

# Where the Tarnly Pro writer's edition of the table replaces differently.
LATER_REPLACEMENTS = {"\u00ae": "R", "\u00f0": "d"}


def box_replacement(char):
    """'+' for corners and junctions, '|' and '-' / '=' for lines; None for other shapes."""
    try:
        name = unicodedata.name(char)
    except ValueError:
        return None
    if not name.startswith("BOX DRAWINGS "):
        return None
    parts = name[len("BOX DRAWINGS "):].split()
    directions = [p for p in parts if p in ("HORIZONTAL", "VERTICAL", "DOWN", "UP", "LEFT",
                                            "RIGHT", "AND")]
    if directions == ["HORIZONTAL"]:
        return "=" if "DOUBLE" in parts else "-"
    if directions == ["VERTICAL"]:
        return "|"
    return "+"


def candidates(char, later):
    """Replacement characters for char, best first."""
    result = []
    table = dict(REPLACEMENTS)
    if later:
        table.update(LATER_REPLACEMENTS)
    if char in table:
        result.append(table[char])
    box = box_replacement(char)
    if box:
        result.append(box)
    decomposed = unicodedata.normalize("NFD", char)
    if len(decomposed) > 1 and decomposed[0] != char:
        result.append(decomposed[0])
    compat = unicodedata.normalize("NFKD", char)
    # Compatibility forms give their letter or digit (superscripts, ligatures), but a
    # fraction's first digit would misstate it.
    if compat != char and compat[0].isalnum() and "\u2044" not in compat:
        result.append(compat[0])
    # A replacement may itself be missing from the column: try its own replacements.
    for r in list(result):
        if r in table and table[r] not in result:
            result.append(table[r])
    return result


def symbol_shows_as_itself(byte):
    """Whether the Symbol font shows an ASCII byte as that character."""
    value = int(SYMBOL_HEX[(byte - 0x20) * 4:(byte - 0x20) * 4 + 4], 16)
    return value == byte


def replacement(char, page, maps, later):
    if char is None or page == 9997:
        return 0
    for r in candidates(char, later):
        if r in maps[page]:
            return maps[page][r]
        if len(r) == 1 and 0x20 <= ord(r) < 0x7F:
            if page == 9998 and not symbol_shows_as_itself(ord(r)):
                continue
            return ord(r)
    return 0


class Row:
    def __init__(self, char, note, cells=None):
        self.char = char  # None for the characters that only code page 9997 names
        self.note = note
        self.fixed = cells or {}  # page -> (byte, available), taking precedence


def group1(maps):
    rows = []
    for byte in range(0x80, 0xFF):
        rows.append(Row(bytes([byte]).decode("cp437"), "437 %02X" % byte))
    return rows


def group2(maps, group1_rows):
    """The characters of the other columns that code page 437 lacks, in a fixed order."""
    seen = {row.char for row in group1_rows}
    rows = []

    def add(char, note, cells=None):
        if char in seen:
            return
        seen.add(char)
        rows.append(Row(char, note, cells))

    for byte in range(0xA0, 0x100):
        char = bytes([byte]).decode("latin_1")
        if byte == 0xB7:
            # Code page 437's middle dot row gives the Windows column the bullet; this second
            # row keeps the Windows character set's own middle dot translatable.
            rows.append(Row(char, "8591 B7, 819 B7 (second middle dot row)",
                            {437: (0xFA, True), 819: (0xB7, True)}))
            continue
        add(char, "8591 %02X" % byte)
    for byte in range(0x80, 0xA0):
        try:
            add(bytes([byte]).decode("cp1252"), "819 %02X" % byte)
        except UnicodeDecodeError:
            pass
    for byte in range(0x80, 0x100):
        add(bytes([byte]).decode("cp850"), "850 %02X" % byte)
    for byte in range(0x80, 0x100):
        char = "\u00a4" if byte == 0xDB else bytes([byte]).decode("mac_roman")
        add(char, "9999 %02X" % byte)
    add("\u25cb", "437 09 ring")
    add("\u2192", "9998 AE right arrow", {437: (0x1A, False)})
    add("\u2190", "9998 AC left arrow", {437: (0x1B, False)})
    return rows


def group3(maps, earlier_rows):
    """ISO 8859-2 letters held by no other column, as capital and small pairs."""
    seen = {row.char for row in earlier_rows}
    others = set()
    for page in (437, 9999, 850, 819, 8591, 9998):
        others.update(maps[page])
    rows = []
    for byte in range(0xA0, 0x100):
        char = bytes([byte]).decode("iso8859_2")
        if char in seen or char in others or not char.isupper():
            continue
        small = char.lower()
        for c in (char, small):
            rows.append(Row(c, "8592 %02X" % maps[8592][c]))
            seen.add(c)
    return rows


def group4():
    rows = []
    for i, char in enumerate(PAGE_9997):
        cells = {9997: (i + 1, True)}
        fallback = PAGE_9997_FALLBACK[i]
        for page in PAGES:
            if page not in (9997, 9998):
                cells[page] = (ord(fallback) if fallback else 0, False)
        cells[9998] = (0, False)
        rows.append(Row(char, "9997 %02X" % (i + 1), cells))
    return rows


def later_extra_rows():
    """The Tarnly Pro writer's two further rows: L and l with caron for code page 1250."""
    rows = []
    for char, byte, base in (("\u013d", 0xBC, "L"), ("\u013e", 0xBE, "l")):
        cells = {1250: (byte, True), 9998: (0, False), 9997: (0, False)}
        for page in PAGES:
            if page not in cells:
                cells[page] = (ord(base), False)
        rows.append(Row(char, "1250 %02X" % byte, cells))
    return rows


def cells_of(row, maps, columns, later):
    cells = []
    mask = 0
    for column in range(columns):
        page = PAGES[column]
        if page in row.fixed:
            byte, available = row.fixed[page]
        elif row.char is not None and row.char in EQUIVALENTS and \
                page in EQUIVALENTS[row.char]:
            byte, available = EQUIVALENTS[row.char][page], True
        elif page == 9997:
            # Only the rows of code page 9997's own characters hold a byte there.
            byte, available = 0, False
        elif row.char is not None and row.char in maps[page]:
            byte, available = maps[page][row.char], True
        else:
            byte, available = replacement(row.char, page, maps, later), False
        cells.append(byte)
        if available:
            mask |= 1 << column
    return cells, mask


def describe(row):
    if row.char is None:
        return row.note + ", no character elsewhere"
    try:
        name = unicodedata.name(row.char)
    except ValueError:
        name = "U+%04X" % ord(row.char)
    return "%s, %s" % (row.note, name.lower())


HEADER = """\
// Generated by filters/runtime/tools/gen_codepage_table.py: change the script and run it
// again rather than editing this file.
"""


def write_standard(path, rows, maps):
    lines = [HEADER, '#include "codepage_table_internal.h"', "", "namespace pvx::detail {", "",
             "// Columns 437, 9999, 850, 819, 8591, 9998, 8592, 9997, then the mask: bit n set",
             "// when the character exists in column n's code page.",
             "const uint8_t kCodePageTableStandard[kCodePageRowsStandard]"
             "[kCodePageRowSizeStandard] = {", "    // clang-format off"]
    for index, row in enumerate(rows):
        cells, mask = cells_of(row, maps, STANDARD_COLUMNS, False)
        body = ", ".join("0x%02X" % b for b in cells + [mask])
        lines.append("    {%s},  // %d %s" % (body, index, describe(row)))
    lines += ["    // clang-format on", "};", "", "}  // namespace pvx::detail", ""]
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


def write_later(path, rows, maps):
    lines = [HEADER, '#include "codepage_table_internal.h"', "", "namespace pvx::detail {", "",
             "// Columns 437, 9999, 850, 819, 8591, 9998, 8592, 9997, 852, 1250, two zero",
             "// bytes, then the mask as a 32-bit little-endian number with bit n for column n.",
             "const uint8_t kCodePageTableLater[kCodePageRowsLater][kCodePageRowSizeLater] = {",
             "    // clang-format off"]
    for index, row in enumerate(rows):
        cells, mask = cells_of(row, maps, LATER_COLUMNS, True)
        data = cells + [0, 0] + [mask & 0xFF, (mask >> 8) & 0xFF, (mask >> 16) & 0xFF,
                                 (mask >> 24) & 0xFF]
        body = ", ".join("0x%02X" % b for b in data)
        lines.append("    {%s},  // %d %s" % (body, index, describe(row)))
    lines += ["    // clang-format on", "};", "", "}  // namespace pvx::detail", ""]
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    maps = build_maps()
    g1 = group1(maps)
    g2 = group2(maps, g1)
    g3 = group3(maps, g1 + g2)
    g4 = group4()
    rows = g1 + g2 + g3 + g4
    sizes = (len(g1), len(g2), len(g3), len(g4))
    if sizes != (127, 93, 48, 7):
        sys.exit("unexpected group sizes %s" % (sizes,))
    write_standard(os.path.join(out_dir, "codepage_table.cpp"), rows, maps)
    write_later(os.path.join(out_dir, "codepage_table_later.cpp"), rows + later_extra_rows(),
                maps)


if __name__ == "__main__":
    main()
