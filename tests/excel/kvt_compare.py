#!/usr/bin/python3
"""Checks PVX21F's binary sheet structure against what python3-xlrd reads from the workbook.

    kvt_compare.py WORKBOOK STRUCTURE      differences, one a line; exit status 0 when none
    kvt_compare.py --dump STRUCTURE        the structure's records, one a line

The structure is the output of `pvxhost from PVX21F WORKBOOK STRUCTURE -o /V4v`. Every cell
xlrd reads as text, number or date must be there, in its sheet, with its row and column, its
value (text cells: 0) and, for text cells, its text in the workbook's code page (characters of
a two-byte code page left out, as the filter leaves them out). The value kind is 2 for text
and, for numbers and dates, the kind the filter's number-format analysis gives the section the
value is shown with. Blank cells (an empty text of kind 4) are not compared; no other cell may
be there. A sheet without such cells may have no group in the structure.
"""
import math
import re
import os
import struct
import sys

import xlrd

KIND_TEXT, KIND_NUMBER, KIND_TIME, KIND_DATE = 2, 4, 64, 128
DOUBLE_BYTE = {"cp932", "cp936", "cp949", "cp950", "shift_jis", "gbk", "big5", "johab"}


def parse_structure(data):
    """The sheets of a structure: (header sheet count, [[cell dict, ...], ...])."""
    pos, sheets, count = 0, [], None
    u16 = lambda at: struct.unpack_from("<H", data, at)[0]
    while pos < len(data):
        kind = u16(pos)
        if kind == 0:
            if data[pos + 2:pos + 6] != b"KVT ":
                raise ValueError("bad signature at %d" % pos)
            count = u16(pos + 6)
            pos += 8
        elif kind == 1:
            pos += 18 + 6 * u16(pos + 16)
            sheets.append([])
        elif kind == 3:
            pos += 10
        elif kind in (4, 5):
            pos += u16(pos + 2)
        elif kind == 6:
            length = u16(pos + 2)
            rec = data[pos:pos + length]
            end = rec.index(b"\0", 21)
            t = end - 21
            f = u16_at(rec, 72 + t)
            cell = {
                "row": u16_at(rec, 4), "column": u16_at(rec, 6), "attributes": u16_at(rec, 8),
                "borders": u16_at(rec, 13), "alignment": u16_at(rec, 15),
                "font": u16_at(rec, 17), "size": u16_at(rec, 19), "text": rec[21:end],
                "kind": u16_at(rec, 56 + t), "value": struct.unpack_from("<d", rec, 62 + t)[0],
                "format": rec[74 + t:74 + t + max(f - 1, 0)],
                "formula": rec[76 + t + f:],
            }
            if not sheets:
                raise ValueError("a cell before any sheet at %d" % pos)
            sheets[-1].append(cell)
            pos += length
        elif kind in (7, 8):
            pos += 2
            if kind == 8 and pos != len(data):
                raise ValueError("bytes after the end of file record")
        else:
            raise ValueError("unknown record type %d at %d" % (kind, pos))
    return count, sheets


def u16_at(data, at):
    return struct.unpack_from("<H", data, at)[0]


# --- The filter's reading of number formats, for the expected kind -------------------------

PUNCTUATION = set(" \\^\"'<>()+-$.,Ee%")


def is_numeric(text):
    first = None
    for i, c in enumerate(text):
        if c.isdigit() and c < "\x80":
            if first is None:
                first = i
        elif c not in PUNCTUATION:
            return False
    if first is None:
        return False
    after = text[first:]
    return "-" not in after or "E" in after or "e" in after


EXACT = {
    "m/d/yy": KIND_DATE, "m/d/yy\\ h:mm": KIND_DATE, "h:mm\\ AM/PM": KIND_DATE,
    "[h]:mm:ss": KIND_TIME, "mm:ss.0": KIND_TIME, "mm:ss": KIND_TIME,
    "hh:mm:ss\\ AM/PM": KIND_TIME, "hh:mm:ss": KIND_TIME, "hh:mm\\ ": KIND_TIME,
    "h:mm:ss": KIND_TIME, "h:mm": KIND_TIME, "h:mm:ss\\ AM/PM": KIND_TIME,
    "d\\-mmm\\-yy": KIND_DATE, "d\\-mmm": KIND_DATE, "mmm\\-yy": KIND_DATE,
    "mm/D/YY\\ ": KIND_DATE,
}


def analyse(section, text):
    if section.lower() == "general":
        return KIND_NUMBER if is_numeric(text) and "." in text else KIND_TEXT
    if is_text_section(section):
        return KIND_TEXT
    if is_numeric(section):
        return KIND_NUMBER
    if section in EXACT:
        return EXACT[section]
    for c in section:
        if c in "$,EedDyY%":
            return KIND_NUMBER
        if c in "HShs":
            return KIND_TIME
    return KIND_NUMBER


def split_sections(fmt):
    return [s for s in fmt.split(";") if s][:4]


def is_text_section(section):
    return any(c == "@" and (i == 0 or section[i - 1] != "\\") for i, c in enumerate(section))


# The formats a BIFF5 workbook may use without a FORMAT record, as the filter knows them.
BUILTIN = {
    0: "General", 1: "0", 2: "0.00", 3: "#,##0", 4: "#,##0.00",
    5: '"$"#,##0_);\\("$"#,##0\\)', 6: '"$"#,##0_);[Red]\\("$"#,##0\\)',
    7: '"$"#,##0.00_);\\("$"#,##0.00\\)', 8: '"$"#,##0.00_);[Red]\\("$"#,##0.00\\)',
    9: "0%", 10: "0.00%", 11: "0.00E+00", 12: "#\\ ?/?", 13: "#\\ ??", 14: "m/d/yy",
    15: "d\\-mmm\\-yy", 16: "d\\-mmm", 17: "mmm\\-yy", 18: "h:mm\\ AM/PM",
    19: "h:mm:ss\\ AM/PM", 20: "h:mm", 21: "h:mm:ss", 22: "m/d/yy\\ h:mm",
    37: "#,##0_);\\(#,##0\\)", 38: "#,##0_);[Red]\\(#,##0\\)",
    39: "#,##0.00_);\\(#,##0.00\\)", 40: "#,##0.00_);[Red]\\(#,##0.00\\)",
    41: '_(* #,##0_);_(* \\(#,##0\\);_(* "-"_);_(@_)',
    42: '_("$"* #,##0_);_("$"* \\(#,##0\\);_("$"* "-"_);_(@_)',
    43: '_(* #,##0.00_);_(* \\(#,##0.00\\);_(* "-"??_);_(@_)',
    44: '_("$"* #,##0.00_);_("$"* \\(#,##0.00\\);_("$"* "-"??_);_(@_)',
    45: "mm:ss", 46: "[h]:mm:ss", 47: "mm:ss.0", 48: "##0.0E+0", 49: "@",
}


def format_table(book):
    """Format number -> text as the filter reads them: FORMAT records by their number at
    BIFF5 (over the built-in ones), in record order before BIFF5."""
    table = dict(BUILTIN) if book.biff_version >= 50 else {}
    for order, fmt in enumerate(book.format_list):
        key = fmt.format_key if book.biff_version >= 50 else order
        table[key] = fmt.format_str
    return table


def number_kind(value, fmt):
    """The kind of a number shown with format text fmt."""
    if not math.isfinite(value) or abs(value) >= 1e15:
        return KIND_NUMBER
    text = "%.15f" % value
    sections = split_sections(fmt)
    zero = not any(c in "123456789" for c in text)
    wanted = 3 if zero else (2 if value < 0 else 1)
    if len(sections) >= wanted:
        section = sections[wanted - 1]
    elif sections:
        section = sections[0]
    else:
        section = "General"
    return analyse(section, text)


# --- Workbook side --------------------------------------------------------------------------

def text_bytes(text, encoding):
    text = text.replace("\0", "")
    if encoding.lower().replace("-", "_") in DOUBLE_BYTE:
        data = "".join(c for c in text if ord(c) < 0x80).encode("ascii")
    else:
        data = text.encode(encoding, "replace")
    return data[:2079]


def text_section_of(fmt):
    """The section a text is shown with, when it is a text section."""
    sections = split_sections(fmt)
    if len(sections) >= 4:
        return sections[3] if is_text_section(sections[3]) else None
    return sections[0] if sections and is_text_section(sections[0]) else None


def expected_cells(book, sheet, formats):
    cells = []
    for row in range(sheet.nrows):
        for column in range(sheet.ncols):
            cell = sheet.cell(row, column)
            known = cell.xf_index is not None and cell.xf_index < len(book.xf_list)
            xf = book.xf_list[cell.xf_index] if known else None
            fmt = formats.get(xf.format_key, "") if xf is not None else ""
            if cell.ctype == xlrd.XL_CELL_TEXT and cell.value != "":
                # Literal texts of a text section stand around the label.
                section = text_section_of(fmt)
                cells.append({"row": row, "column": column, "value": 0.0, "kind": KIND_TEXT,
                              "text": text_bytes(cell.value, book.encoding),
                              "within": section is not None and section != "@"})
            elif cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                cells.append({"row": row, "column": column, "value": float(cell.value),
                              "kind": number_kind(float(cell.value), fmt)})
    return cells


def open_book(name):
    """The workbook as xlrd reads it, its texts in the code page the filter reads them in:
    the Windows set without a CODEPAGE record, and for the UTF-16 page (1200) that gnumeric
    writes into BIFF5 files, whose texts are 8-bit."""
    quiet = open(os.devnull, "w")
    try:
        book = xlrd.open_workbook(name, formatting_info=True, logfile=quiet)
        if book.codepage is not None and not (book.codepage == 1200 and book.biff_version < 80):
            return book
    except UnicodeDecodeError:
        pass
    return xlrd.open_workbook(name, formatting_info=True, logfile=quiet,
                              encoding_override="cp1252")


def is_blank(cell):
    return cell["text"] == b"" and cell["kind"] == KIND_NUMBER and cell["value"] == 0


def compare(book_name, structure_name):
    with open(structure_name, "rb") as f:
        count, sheets = parse_structure(f.read())
    book = open_book(book_name)
    formats = format_table(book)
    differences = []
    expected = [(s.name, expected_cells(book, s, formats)) for s in book.sheets()]
    expected = [e for e in expected if e[1]]
    got = [[c for c in cells if not is_blank(c)] for cells in sheets]
    got = [g for g in got if g]
    if len(expected) != len(got):
        differences.append("%d sheets with cells, xlrd reads %d" % (len(got), len(expected)))
    for (name, want), have in zip(expected, got):
        have_at = {}
        for c in have:
            key = (c["row"], c["column"])
            if key in have_at:
                differences.append("%s %s: twice" % (name, key))
            have_at[key] = c
        for w in want:
            key = (w["row"], w["column"])
            c = have_at.pop(key, None)
            if c is None:
                differences.append("%s %s: missing (xlrd: %r)" % (name, key, w))
                continue
            same_value = c["value"] == w["value"] or (
                math.isnan(c["value"]) and math.isnan(w["value"]))
            if not same_value:
                differences.append("%s %s: value %r, xlrd %r" % (name, key, c["value"], w["value"]))
            if c["kind"] != w["kind"]:
                differences.append("%s %s: kind %d, expected %d (text %r)" % (
                    name, key, c["kind"], w["kind"], c["text"]))
            if "text" in w and w["within"] and w["text"] not in c["text"]:
                differences.append("%s %s: text %r, xlrd %r" % (name, key, c["text"], w["text"]))
            elif "text" in w and not w["within"] and c["text"] != w["text"]:
                differences.append("%s %s: text %r, xlrd %r" % (name, key, c["text"], w["text"]))
        for key, c in sorted(have_at.items()):
            differences.append("%s %s: not in xlrd (%r)" % (name, key, c))
    return differences


# --- Display texts against LibreOffice's CSV export ("as shown") ----------------------------

def strip_quoted(fmt):
    """The format's codes: quoted texts and characters behind \\, _ and * taken out."""
    out, i = [], 0
    while i < len(fmt):
        c = fmt[i]
        if c == '"':
            close = fmt.find('"', i + 1)
            i = len(fmt) if close < 0 else close + 1
            continue
        if c in "\\_*":
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def is_date_format(fmt):
    codes = strip_quoted(fmt).lower()
    codes = re.sub(r"\[[^]]*\]", "", codes).replace("general", "")
    return any(c in codes for c in "dmy") or "hh" in codes or "ss" in codes or "h:" in codes


def general_trimmed(ours, theirs, cell, book):
    """General shows at most 10 characters of a number, cut, not rounded."""
    try:
        a, b = float(ours), float(theirs)
    except ValueError:
        return False
    return len(theirs.lstrip("-")) > 10 and abs(a - b) <= 1e-8 * max(1.0, abs(b))


def only_padding(ours, theirs, cell, book):
    """Blanks outside quotes and the room that "_x" and "*x" keep are not written."""
    squeeze = lambda t: re.sub(r"[ \u00a0]", "", t)
    return squeeze(ours) == squeeze(theirs)


def two_digit_year(ours, theirs, cell, book):
    """Format 14 writes m/d/yy; LibreOffice writes the locale's date with four digits."""
    fmt = cell["format"].decode("latin-1")
    return fmt in ("m/d/yy", "m/d/yy h:mm") and re.sub(r"\b\d\d(\d\d)\b", r"\1", theirs) == ours


def early_serial(ours, theirs, cell, book):
    """Serials 1-60 are the dates the workbook's author saw (1 is 1 January 1900, 60 is 29
    February 1900); LibreOffice counts from 30 December 1899, a day earlier."""
    return (book.datemode == 0 and is_date_format(cell["format"].decode("latin-1")) and
            0 <= cell["value"] < 61)


def serial_outside(ours, theirs, cell, book):
    """A serial outside the dates of 1900 to 9999 shows as number text under a date format."""
    last = 2958465 - (1462 if book.datemode == 1 else 0)
    return (is_date_format(cell["format"].decode("latin-1")) and
            (cell["value"] < 0 or cell["value"] >= last + 1))


def second_rounded(ours, theirs, cell, book):
    """Times show the nearest second; LibreOffice cuts the fraction."""
    seconds = (cell["value"] % 1) * 86400
    return (is_date_format(cell["format"].decode("latin-1")) and seconds % 1 >= 0.5 and
            len(ours) == len(theirs))


def fraction_as_decimal(ours, theirs, cell, book):
    """A fraction format ("?") shows the value cut to two decimals."""
    return "?" in strip_quoted(cell["format"].decode("latin-1"))


def locale_bracket(ours, theirs, cell, book):
    """Currency and locale brackets ("[$$-409]") are not read."""
    return "[$" in cell["format"].decode("latin-1")


def scientific(ours, theirs, cell, book):
    """Scientific formats show one digit before the point and two decimals (one with
    ##0.0E+0)."""
    return "E+" in strip_quoted(cell["format"].decode("latin-1"))


def digit_patterns(ours, theirs, cell, book):
    """Zeros that pad a number (00000) and literals between digit placeholders (000-00-0000,
    (###) ###-####) are not written."""
    codes = re.sub(r"\[[^]]*\]", "", strip_quoted(cell["format"].decode("latin-1")))
    integer = codes.split(".")[0]
    return bool(re.search(r"00", integer) or re.search(r"[#0][-) ]+[(#0]", integer))


def text_section_negative(ours, theirs, cell, book):
    """A negative number takes the second section, also one that shows text (@)."""
    return cell["value"] < 0 and is_text_section(cell["format"].decode("latin-1"))


def currency_in_parentheses(ours, theirs, cell, book):
    """A negative number's parentheses go around its currency sign too."""
    squeeze = lambda t: re.sub(r"[ \u00a0]", "", t)
    return squeeze(theirs).replace("$(", "($") == squeeze(ours)


def condition_bracket(ours, theirs, cell, book):
    """Conditions in brackets ([<=9999999]) are not read."""
    return re.search(r"\[[<>=]", cell["format"].decode("latin-1")) is not None


def biff20_formats(ours, theirs, cell, book):
    """LibreOffice shows the cells of a BIFF 2.0 worksheet (BOF version 2) without their
    number formats."""
    if book.biff_version != 20:
        return False
    try:
        return abs(float(theirs) - cell["value"]) <= 1e-9 * max(1.0, abs(cell["value"]))
    except ValueError:
        return False


def parentheses_code(ours, theirs, cell, book):
    """Parentheses outside quotes only mark negative numbers; a positive one shows none."""
    return (cell["value"] >= 0 and "(" in strip_quoted(cell["format"].decode("latin-1")) and
            ours == theirs.replace("(", "").replace(")", ""))


def formula_error(ours, theirs, cell, book):
    """LibreOffice shows an error for a formula it cannot compute; the cell shows the result
    the workbook holds."""
    return theirs in ("#MACRO?", "#NAME?", "#VALUE!", "#REF!") or theirs.startswith("Err:")


def too_wide(ours, theirs, cell, book):
    """LibreOffice shows ### for a number wider than its column."""
    return theirs != "" and set(theirs) == {"#"}


def utf16_marked(ours, theirs, cell, book):
    """LibreOffice reads the 8-bit texts of a BIFF5 file marked with code page 1200 (as
    gnumeric writes them) as UTF-16."""
    return book.codepage == 1200 and book.biff_version < 80 and any(ord(c) > 127 for c in ours)


def biff2_1904(ours, theirs, cell, book):
    """LibreOffice reads a BIFF2 worksheet of the 1904 date system as one of 1900."""
    return (book.datemode == 1 and book.biff_version < 30 and
            is_date_format(cell["format"].decode("latin-1")))


# Differences kept on purpose: a reason and a test of (our text, LibreOffice's, the cell).
LISTED = [
    ("General beyond 10 characters is trimmed", general_trimmed),
    ("blanks and padding (_x, *x) outside quotes are not written", only_padding),
    ("format 14 writes a two-digit year", two_digit_year),
    ("times show the nearest second", second_rounded),
    ("serials 1-60 are the dates the workbook's author saw", early_serial),
    ("serials outside 1900-9999 under a date format show as number text", serial_outside),
    ("fractions show as decimals", fraction_as_decimal),
    ("currency and locale brackets are not read", locale_bracket),
    ("scientific formats show one digit before the point", scientific),
    ("padding zeros and literals between digits are not written", digit_patterns),
    ("a negative number takes the second section, also a text one", text_section_negative),
    ("parentheses go around the currency sign", currency_in_parentheses),
    ("conditions in brackets are not read", condition_bracket),
    ("LibreOffice shows BIFF 2.0 cells without their formats", biff20_formats),
    ("parentheses outside quotes only mark negative numbers", parentheses_code),
    ("LibreOffice cannot compute the formula", formula_error),
    ("LibreOffice shows ### for a number wider than its column", too_wide),
    ("LibreOffice reads code page 1200's 8-bit texts as UTF-16", utf16_marked),
    ("LibreOffice reads BIFF2's 1904 dates as 1900 ones", biff2_1904),
]


def read_csv_sheets(directory, base, names):
    """LibreOffice writes each sheet to BASE-NAME.csv; a worksheet file's one sheet has a
    name of LibreOffice's own."""
    import csv
    import glob
    sheets = {}
    files = glob.glob(os.path.join(glob.escape(directory), glob.escape(base) + "-*.csv"))
    for name in names:
        path = os.path.join(directory, "%s-%s.csv" % (base, name))
        if not os.path.exists(path) and len(files) == 1:
            path = files[0]
        if not os.path.exists(path):
            raise ValueError("no CSV file for sheet %r of %s" % (name, base))
        with open(path, encoding="utf-8", newline="") as f:
            sheets[name] = list(csv.reader(f))
    return sheets


def compare_shown(directory, book_name, structure_name):
    with open(structure_name, "rb") as f:
        count, sheets = parse_structure(f.read())
    book = open_book(book_name)
    encoding = book.encoding
    double_byte = encoding.lower().replace("-", "_") in DOUBLE_BYTE
    formats = format_table(book)
    expected = [(s.name, expected_cells(book, s, formats)) for s in book.sheets()]
    names = [name for name, cells in expected if cells]
    base = os.path.splitext(os.path.basename(book_name))[0]
    csv_sheets = read_csv_sheets(directory, base, names)
    got = [[c for c in cells if not is_blank(c)] for cells in sheets]
    got = [g for g in got if g]
    unlisted, listed = [], {}
    for name, have in zip(names, got):
        rows = csv_sheets[name]
        for c in have:
            row, column = c["row"], c["column"]
            theirs = rows[row][column] if row < len(rows) and column < len(rows[row]) else ""
            ours = c["text"].decode(encoding, "replace")
            if double_byte:
                theirs = "".join(ch for ch in theirs if ord(ch) < 0x80)
            if ours == theirs:
                continue
            for reason, test in LISTED:
                if test(ours, theirs, c, book):
                    listed[reason] = listed.get(reason, 0) + 1
                    break
            else:
                unlisted.append("%s (%d, %d): %r, LibreOffice %r (format %r)" % (
                    name, row, column, ours, theirs, c["format"]))
    for reason, n in sorted(listed.items()):
        print("listed: %s: %d" % (reason, n))
    return unlisted


def dump(structure_name):
    with open(structure_name, "rb") as f:
        count, sheets = parse_structure(f.read())
    print("sheets %s" % count)
    for i, cells in enumerate(sheets):
        for c in cells:
            print("%d %d %d kind=%d value=%r text=%r format=%r align=%d borders=%04X" % (
                i, c["row"], c["column"], c["kind"], c["value"], c["text"], c["format"],
                c["alignment"], c["borders"]))


def main(argv):
    if len(argv) == 3 and argv[1] == "--dump":
        dump(argv[2])
        return 0
    if len(argv) == 5 and argv[1] == "--shown":
        unlisted = compare_shown(argv[2], argv[3], argv[4])
        for d in unlisted:
            print(d)
        return min(len(unlisted), 100)
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 64
    differences = compare(argv[1], argv[2])
    for d in differences:
        print(d)
    return min(len(differences), 100) if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
