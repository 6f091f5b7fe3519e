#!/usr/bin/python3
"""Formula streams of the binary sheet structure against the formulas LibreOffice reads.

    formula_compare.py make OUT.biff8     a BIFF8 workbook of formulas, written by python3-xlwt
    formula_compare.py BOOK KVT ODS       compares

For each formula cell of the first sheet of ODS (LibreOffice's reading of BOOK), the cell of
KVT (the filter's binary sheet structure of BOOK) must carry a formula stream whose cell and
area references, made absolute from the cell's position, and whose relative flags are the
formula's references in order, and whose function entries are the codes of the formula's
functions. Differences are listed; the exit status is 1 when there are any.
"""
import re
import struct
import sys
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, __import__("os").path.dirname(__file__))
import kvt_compare  # noqa: E402

# Stream codes of the functions the workbooks use; IF's function row is reserved (9999).
FUNCTION_CODES = {
    "SUM": [79], "AVERAGE": [80], "MIN": [82], "MAX": [83], "COUNT": [81], "ROUND": [62],
    "ABS": [32], "SQRT": [34], "IF": [9999], "CHOOSE": [47], "INT": [33],
    "MOD": [46], "PRODUCT": [9999], "LN": [36], "EXP": [45], "PI": [37],
}
# IF and CHOOSE give an entry of their attribute token too, where the writer used one (Excel
# and xlwt do, gnumeric does not).
ATTRIBUTE_CODES = {"IF": 58, "CHOOSE": 47}

FORMULAS = [
    "SUM(A1:B2)", "IF(A1>1,B2,C3)", "AVERAGE(A1:C3)+$A$1", "MAX(A2,B$3,$C4)",
    "ROUND(A1/3,2)", "MIN(A1:A6)*2-1", "ABS(-A3)", "COUNT(A1:C6)", "SQRT(B5)",
    "SUM($A$1:C$2)*INT(B6)", "MOD(C5,4)+EXP(0)", "IF(SUM(A1:A3)>5,MAX(B1:B3),MIN(C1:C3))",
    "A1&\"x\"", "PI()*LN(B2)",
]


def make(out):
    import xlwt
    book = xlwt.Workbook()
    sheet = book.add_sheet("Formulas")
    for row in range(6):
        for column in range(3):
            sheet.write(row, column, row * 3 + column + 1)
    for i, formula in enumerate(FORMULAS):
        sheet.write(i, 4, xlwt.Formula(formula))
        sheet.write(i + 20, 2 + i % 3, xlwt.Formula(formula))
    book.save(out)


def column_number(letters):
    n = 0
    for c in letters:
        n = n * 26 + ord(c) - ord("A") + 1
    return n - 1


REF = re.compile(r"\[\.(\$?)([A-Z]+)(\$?)(\d+)(?::\.(\$?)([A-Z]+)(\$?)(\d+))?\]")


def expected(formula):
    """The references (each a tuple of corners (flags, row, column)) and function codes."""
    refs = []
    for m in REF.finditer(formula):
        corners = [(("" if m.group(3) else "r") + ("" if m.group(1) else "c"),
                    int(m.group(4)) - 1, column_number(m.group(2)))]
        if m.group(6):
            corners.append(((("" if m.group(7) else "r") + ("" if m.group(5) else "c")),
                            int(m.group(8)) - 1, column_number(m.group(6))))
        refs.append(tuple(corners))
    functions, attributes = [], []
    for name in re.findall(r"([A-Z][A-Z0-9.]*)\(", REF.sub("", formula)):
        functions += FUNCTION_CODES.get(name, [None])
        if name in ATTRIBUTE_CODES:
            attributes.append(ATTRIBUTE_CODES[name])
    return refs, sorted(f for f in functions if f is not None), None in functions, attributes


def decoded(stream, row, column):
    """The stream's references, made absolute, and its function codes."""
    refs, functions, at = [], [], 0
    u16 = lambda a: struct.unpack_from("<H", stream, a)[0]
    s16 = lambda a: struct.unpack_from("<h", stream, a)[0]

    def corner(a):
        flags = stream[a]
        r, c = s16(a + 2), s16(a + 4)
        return (("r" if flags & 2 else "") + ("c" if flags & 1 else ""),
                r + row if flags & 2 else r, c + column if flags & 1 else c)

    while at + 4 <= len(stream):
        code, length = u16(at), u16(at + 2)
        if code == 0 and length == 0:
            break
        if code == 10005:
            refs.append((corner(at + 4),))
        elif code == 10006:
            first, last = corner(at + 4), corner(at + 12)
            refs.append((first,) if first == last else (first, last))
        elif code > 21 and code < 10000:
            functions.append(code)
        at += 4 + length
    return refs, sorted(functions)


def ods_formulas(path):
    ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0"}
    t = "{%s}" % ns["table"]
    root = ET.fromstring(zipfile.ZipFile(path).read("content.xml"))
    sheet = root.find(".//table:table", ns)
    formulas, row = {}, 0
    for r in sheet.iter(t + "table-row"):
        column = 0
        for cell in r:
            if cell.tag not in (t + "table-cell", t + "covered-table-cell"):
                continue
            formula = cell.get(t + "formula")
            if formula:
                formulas[(row, column)] = formula[formula.index("=") + 1:]
            column += int(cell.get(t + "number-columns-repeated", "1"))
        row += int(r.get(t + "number-rows-repeated", "1"))
    return formulas


def compare(book, kvt, ods):
    with open(kvt, "rb") as f:
        _, sheets = kvt_compare.parse_structure(f.read())
    cells = {(c["row"], c["column"]): c for c in sheets[0]} if sheets else {}
    problems, compared = [], 0
    for (row, column), formula in sorted(ods_formulas(ods).items()):
        cell = cells.get((row, column))
        if cell is None:
            problems.append("%s: no cell at %d,%d for %s" % (book, row, column, formula))
            continue
        refs, functions, unknown, attributes = expected(formula)
        got_refs, got_functions = decoded(cell["formula"], row, column)
        for code in attributes:
            if got_functions.count(code) > functions.count(code):
                got_functions.remove(code)
        compared += 1
        if got_refs != refs:
            problems.append("%s %d,%d %s: references %s, expected %s" %
                            (book, row, column, formula, got_refs, refs))
        if not unknown and got_functions != functions:
            problems.append("%s %d,%d %s: functions %s, expected %s" %
                            (book, row, column, formula, got_functions, functions))
    if compared == 0:
        problems.append("%s: no formula compared" % book)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
        sys.exit(0)
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(compare(*sys.argv[1:]))
