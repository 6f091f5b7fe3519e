#!/usr/bin/python3
"""Writes a BIFF8 workbook with python3-xlwt: numbers under the built-in and some custom
number formats, dates and times, labels, and (with --1904) the 1904 date system.

    xlwt_book.py OUT.xls [--1904]
"""
import datetime
import sys

import xlwt

FORMATS = [
    "General", "0", "0.00", "#,##0", "#,##0.00", '"$"#,##0_);\\("$"#,##0\\)',
    '"$"#,##0.00_);[Red]\\("$"#,##0.00\\)', "0%", "0.00%", "0.00E+00", "m/d/yy",
    "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss",
    "m/d/yy h:mm", "#,##0_);(#,##0)", "#,##0.00_);[Red](#,##0.00)", "mm:ss", "[h]:mm:ss",
    "@", "0.000", "dd/mm/yyyy", "yyyy-mm-dd", "dddd, mmmm d, yyyy", '0.0 "kg"',
    "#,##0;[Red]-#,##0", '"Total: "0.00',
]
VALUES = [0, 1, -1, 0.5, 1234.5678, -1234.5678, 1e-5, 123456789.123, 36526.75, 61, 45000.5,
          0.999988, 2.675, 1.0 / 3]


def main(argv):
    out = argv[1]
    book = xlwt.Workbook()
    if "--1904" in argv:
        book.dates_1904 = True
    sheet = book.add_sheet("Formats")
    for column, value in enumerate(VALUES):
        sheet.write(0, column + 1, "v%d" % column)
    for row, fmt in enumerate(FORMATS, 1):
        sheet.write(row, 0, fmt)
        style = xlwt.easyxf(num_format_str=fmt)
        for column, value in enumerate(VALUES):
            sheet.write(row, column + 1, value, style)
    dates = book.add_sheet("Dates")
    style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
    for row, day in enumerate([datetime.datetime(1964, 3, 23, 12, 30),
                               datetime.datetime(2000, 2, 29), datetime.datetime(1999, 12, 31, 23, 59, 59),
                               datetime.datetime(2024, 7, 1, 6, 0)]):
        dates.write(row, 0, "date %d" % row)
        dates.write(row, 1, day, style)
    labels = book.add_sheet("Labels")
    for row, text in enumerate(["plain", "1.5", "00123", "caf\u00e9", "a;b", " spaced "]):
        labels.write(row, 0, text)
    book.save(out)


if __name__ == "__main__":
    main(sys.argv)
