#!/usr/bin/python3
"""Prints what xlrd reads from an .xls workbook as JSON: the sheet's size, every cell as
[type, value] (dates as ISO text), and the column widths.  Used by the export tests."""
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
kinds = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
         xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error",
         xlrd.XL_CELL_BLANK: "blank"}
rows = []
for r in range(sheet.nrows):
    row = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        value = cell.value
        if cell.ctype == xlrd.XL_CELL_DATE:
            y, mo, d, h, mi, s = xlrd.xldate_as_tuple(value, book.datemode)
            value = "%04d-%02d-%02d" % (y, mo, d) + (" %02d:%02d:%02d" % (h, mi, s) if (h, mi, s) != (0, 0, 0) else "")
        row.append([kinds[cell.ctype], value])
    rows.append(row)
widths = {str(c): info.width for c, info in sheet.colinfo_map.items()}
json.dump({"nrows": sheet.nrows, "ncols": sheet.ncols, "rows": rows, "widths": widths}, sys.stdout, ensure_ascii=False)
