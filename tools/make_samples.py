#!/usr/bin/env python3
"""Writes the sample Aloha export files in samples/.

A small restaurant's week as its Aloha point-of-sale system exports it for
payroll: one file per payroll batch, named extpay*.<company code>, fixed
80-character lines, "z" closing each logical record. The social security
numbers are made up (area 900 is never issued).

Run from the repository root: python3 tools/make_samples.py
"""

import os

LINE = 80

# Field code -> (width after the code, fixed literal).
FIELDS = {
    3: (6, ""), 4: (1, ""), 5: (15, ""), 8: (6, ""), 10: (1, ""),
    11: (8, ""), 12: (8, ""), 13: (8, ""), 20: (10, " T"), 21: (10, " G"),
    28: (12, "192 "), 29: (12, "195 "),
}


def field(code, value):
    width, literal = FIELDS[code]
    text = literal + value
    assert len(text) == width, (code, value)
    return "%03d%s" % (code, text)


def lines_of(record, first_line=False):
    """Splits a logical record into 80-character lines, the last one holding
    the end-of-record marker followed by blanks."""
    assert "z" not in record
    out = []
    while len(record) >= LINE:
        out.append(record[:LINE])
        record = record[LINE:]
    tail = record + "z"
    out.append(tail.ljust(LINE))
    return out


def header(company, batch, title):
    rec = "A" + field_header(company, batch) + " " + title
    line = (rec + " " * LINE)[:LINE - 2] + "z"
    # The first line's 80th column is never examined; Aloha puts a check
    # character there.
    return [line + "1"]


def field_header(company, batch):
    return "001" + company + "002" + batch


def money(amount):
    return "%08d" % round(amount * 100)


def data_record(ee, ssn, job, shift, rate, regular, overtime=0.0,
                declared=None, cash=None, sales=None, cc_tips=None):
    parts = [
        field(3, "%06d" % ee),
        field(4, "H"),
        field(5, ssn.rjust(15)),
        field(8, "%06d" % job),
        field(10, shift),
        field(11, "%08d" % round(rate * 10000)),
        field(12, money(regular)),
    ]
    if overtime:
        parts.append(field(13, money(overtime)))
    if declared is not None:
        parts.append(field(20, money(declared)))
    if cash is not None:
        parts.append(field(21, money(cash)))
    if sales is not None:
        parts.append(field(28, money(sales)))
    if cc_tips is not None:
        parts.append(field(29, money(cc_tips)))
    return "B" + "".join(parts)


# Job codes: 10 server, 20 bartender, 30 line cook, 40 host, 50 dishwasher.
WEEK1 = [
    # ee, ssn, job, shift, rate, regular, overtime, declared, cash, sales, cc tips
    (101, "900-11-0101", 10, "D", 2.13, 32.50, 0, 210.00, 45.00, 3120.55, 388.20),
    (102, "900-11-0102", 10, "N", 2.13, 38.00, 2.5, 245.75, 60.00, 3870.10, 452.90),
    (103, "900-11-0103", 20, "N", 4.25, 40.00, 6.0, 180.00, 95.50, 2950.00, 310.40),
    (104, "900-11-0104", 30, "D", 16.50, 40.00, 4.25, None, None, None, None),
    (105, "900-11-0105", 30, "N", 15.75, 36.75, 0, None, None, None, None),
    (106, "900-11-0106", 40, "D", 12.00, 24.00, 0, 20.00, None, None, None),
    (107, "900-11-0107", 50, "N", 13.25, 30.50, 0, None, None, None, None),
    (108, "900-11-0108", 10, "D", 2.13, 18.25, 0, 98.00, 22.00, 1410.35, 160.15),
    (108, "900-11-0108", 40, "D", 12.00, 8.00, 0, None, None, None, None),
    (109, "900-11-0109", 20, "D", 4.25, 22.00, 0, 120.00, 40.25, 1875.60, 205.05),
    (110, "900-11-0110", 30, "D", 17.00, 41.50, 1.5, None, None, None, None),
    (111, "900-11-0111", 10, "N", 2.13, 29.75, 0, 176.40, 38.00, 2688.90, 301.75),
    (111, "900-11-0111", 20, "N", 4.25, 6.00, 0, 42.00, 15.00, 410.00, 48.60),
    (112, "900-11-0112", 50, "D", 13.25, 27.00, 0, None, None, None, None),
]

WEEK2 = [
    (101, "900-11-0101", 10, "D", 2.13, 30.00, 0, 198.50, 40.00, 2990.10, 350.00),
    (102, "900-11-0102", 10, "N", 2.13, 40.00, 0, 260.00, 71.25, 4012.75, 470.30),
    (103, "900-11-0103", 20, "N", 4.25, 38.50, 0, 170.25, 88.00, 2801.40, 299.90),
    (104, "900-11-0104", 30, "D", 16.50, 40.00, 2.0, None, None, None, None),
    (106, "900-11-0106", 40, "D", 12.00, 20.00, 0, 15.00, None, None, None),
    (107, "900-11-0107", 50, "N", 13.25, 32.00, 0, None, None, None, None),
    (110, "900-11-0110", 30, "D", 17.00, 40.00, 0, None, None, None, None),
    (112, "900-11-0112", 50, "D", 13.25, 25.50, 0, None, None, None, None),
]

# A second restaurant of another Aloha company.
OTHER = [
    (201, "900-22-0201", 10, "D", 2.13, 35.00, 0, 190.00, 30.00, 2750.00, 320.00),
    (202, "900-22-0202", 30, "N", 16.00, 40.00, 3.0, None, None, None, None),
    (203, "900-22-0203", 50, "D", 13.00, 28.00, 0, None, None, None, None),
]

# A restaurant of a payroll service bureau's client (the demo server's
# --bureau clients): company 401, Koa Kitchen 01.
KOA = [
    (401, "900-44-0401", 10, "D", 2.13, 36.00, 0, 215.00, 41.50, 3310.25, 402.10),
    (402, "900-44-0402", 20, "N", 4.25, 40.00, 3.5, 188.00, 76.00, 2890.00, 305.60),
    (403, "900-44-0403", 30, "D", 16.50, 40.00, 5.0, None, None, None, None),
    (404, "900-44-0404", 40, "D", 12.00, 22.50, 0, 18.00, None, None, None),
    (405, "900-44-0405", 50, "N", 13.25, 31.00, 0, None, None, None, None),
]


def export_file(company, batch, title, rows):
    out = header(company, batch, title)
    for row in rows:
        out += lines_of(data_record(*row))
    total_hours = sum(r[5] + r[6] for r in rows)
    out += lines_of("C" + "%05d" % len(rows) + money(total_hours))
    return "\r\n".join(out) + "\r\n"


def write(path, text):
    with open(path, "w", newline="", encoding="ascii") as f:
        f.write(text)


def main():
    os.makedirs("samples", exist_ok=True)
    write("samples/extpay.101", export_file("101", "01", "HERON GRILL WEEK 49", WEEK1))
    # This one ends with the end-of-file mark of older DOS tools.
    write("samples/extpay2.101", export_file("101", "02", "HERON GRILL WEEK 50", WEEK2) + "\x1a")
    write("samples/extpay.202", export_file("202", "07", "HERON GRILL DOWNTOWN", OTHER))
    write("samples/extpay.401", export_file("401", "01", "KOA KITCHEN WEEK 49", KOA))


if __name__ == "__main__":
    main()
