"""The demo payroll server's timeclock import: reads the comma-delimited file
of 30 columns and checks every line against the company's data.

The file arrives as Windows-1252 bytes, one line per check line, each ended
by CR LF. Columns (1-based): 1 employee code, 2 name, 3 department, 4 job,
5 spare, 6 E/D type letter, 7 E/D code number, 8 rate, 9 hours, 10-12 year,
month and day of the line date, 15 amount, 17 division, 18 branch, 26 spare,
27 punch in and 28 punch out (yyyymmddhhnnss), 29 team, 30 spare; the others
are empty. A value may be written in double quotes, with a double quote
inside written twice; an empty value is written as "".

A line is rejected when it does not have 30 columns, when its employee
(custom number, blanks around it ignored), E/D code or job is not the
company's, when its D/B/D/T does not exist in the company (partial match:
the levels given must exist, from the division down; full match: every level
of the company must be given), when a number or date cannot be read, or when
it has neither hours nor an amount.
"""

import datetime

LOOKUP_TEXT = {0: "name", 1: "custom number", 2: "SSN"}


class ImportFault(Exception):
    """The whole call fails (unknown company, payroll or batch; an option the
    demo server cannot honour)."""


def split_line(line):
    """The values of one comma-separated line; raises ValueError when a quoted
    value is not closed or is followed by other characters."""
    values = []
    pos = 0
    while True:
        if pos < len(line) and line[pos] == '"':
            pos += 1
            value = []
            while True:
                end = line.find('"', pos)
                if end < 0:
                    raise ValueError("a quoted value is not closed")
                value.append(line[pos:end])
                if line.startswith('""', end):
                    value.append('"')
                    pos = end + 2
                    continue
                pos = end + 1
                break
            values.append("".join(value))
            if pos < len(line) and line[pos] != ",":
                raise ValueError("text after a quoted value")
        else:
            end = line.find(",", pos)
            end = len(line) if end < 0 else end
            values.append(line[pos:end])
            pos = end
        if pos >= len(line):
            return values
        pos += 1  # the comma
        if pos == len(line):
            values.append("")
            return values


def number(text, what):
    if text == "":
        return None
    try:
        return float(text)
    except ValueError:
        raise ValueError("%s '%s' is not a number" % (what, text))


def line_date(year, month, day, four_digits):
    if year == month == day == "":
        return None
    if len(year) != (4 if four_digits else 2) or not (year + month + day).isdigit():
        raise ValueError("the line date %s-%s-%s cannot be read" % (year, month, day))
    full_year = int(year) if four_digits else 2000 + int(year)
    try:
        return datetime.date(full_year, int(month), int(day))
    except ValueError:
        raise ValueError("the line date %s-%s-%s cannot be read" % (year, month, day))


def punch(text, what):
    if text == "":
        return None
    try:
        if len(text) != 14 or not text.isdigit():
            raise ValueError()
        return datetime.datetime.strptime(text, "%Y%m%d%H%M%S")
    except ValueError:
        raise ValueError("%s '%s' cannot be read" % (what, text))


class Company:
    """What the check needs of one company of the open client database."""

    def __init__(self, tables, cl_nbr, co_nbr):
        def rows(name):
            return [r for r in tables[name].rows if r["CL_NBR"] == cl_nbr and r.get("CO_NBR") == co_nbr]

        companies = rows("TMP_CO")
        if not companies:
            raise ImportFault("Company #%d does not exist in client database #%d" % (co_nbr, cl_nbr))
        self.row = companies[0]
        self.employees = {r["CUSTOM_EMPLOYEE_NUMBER"].strip(): r for r in rows("EE")}
        self.names = {(r["FIRST_NAME"] + " " + r["LAST_NAME"]).strip(): r for r in rows("EE")}
        self.ed_codes = {r["CUSTOM_E_D_CODE_NUMBER"] for r in rows("CO_E_D_CODES")}
        self.jobs = {r["DESCRIPTION"] for r in rows("CO_JOBS")}
        fields = ("CUSTOM_DIVISION_NUMBER", "CUSTOM_BRANCH_NUMBER", "CUSTOM_DEPARTMENT_NUMBER",
                  "CUSTOM_TEAM_NUMBER")
        self.dbdts = [tuple(r[f] for f in fields) for r in rows("CUSTOM_DBDT")]
        self.depth = max((int(r["DBDT_LEVEL"]) for r in rows("CUSTOM_DBDT")), default=0)


def check_dbdt(company, levels, full):
    """levels: division, branch, department, team (empty when not given)."""
    given = 0
    while given < 4 and levels[given] != "":
        given += 1
    if any(levels[given:]):
        names = ("division", "branch", "department", "team")
        raise ValueError("the D/B/D/T gives a %s without a %s" % (
            names[next(i for i in range(given, 4) if levels[i])], names[given]))
    if given == 0:
        return
    if given > company.depth:
        raise ValueError("D/B/D/T %s goes deeper than the company's %d levels" % (
            "/".join(levels[:given]), company.depth))
    if full and given != company.depth:
        raise ValueError("D/B/D/T %s does not name all %d levels (full match)" % (
            "/".join(levels[:given]), company.depth))
    if not any(row[:given] == tuple(levels[:given]) for row in company.dbdts):
        raise ValueError("D/B/D/T %s does not exist" % "/".join(levels[:given]))


def check_line(company, values, options):
    """A short description of the accepted line, or ValueError."""
    if len(values) != 30:
        raise ValueError("expected 30 columns, found %d" % len(values))
    ee_code = values[0].strip()
    if options["LookupOption"] == 0:
        if values[1].strip() not in company.names:
            raise ValueError("employee '%s' not found by name" % values[1].strip())
        employee = company.names[values[1].strip()]
        ee_code = employee["CUSTOM_EMPLOYEE_NUMBER"].strip()
    else:
        if ee_code == "":
            raise ValueError("no employee code")
        if ee_code not in company.employees:
            raise ValueError("employee '%s' not found" % ee_code)
    ed_code = values[5].strip() + values[6].strip()
    if ed_code == "":
        raise ValueError("no E/D code")
    if ed_code not in company.ed_codes:
        raise ValueError("E/D code '%s' not found" % ed_code)
    job = values[3].strip()
    if job and job not in company.jobs and not options["AutoImportJobCodes"]:
        raise ValueError("job '%s' not found" % job)
    check_dbdt(company, [values[16].strip(), values[17].strip(), values[2].strip(), values[28].strip()],
               options["DBDTOption"] == 0)
    rate = number(values[7].strip(), "rate")
    hours = number(values[8].strip(), "hours")
    amount = number(values[14].strip(), "amount")
    line_date(values[9].strip(), values[10].strip(), values[11].strip(), options["FourDigitYear"])
    punch(values[26].strip(), "punch in")
    punch(values[27].strip(), "punch out")
    if hours is None and amount is None:
        raise ValueError("neither hours nor an amount")
    parts = ["employee %s" % ee_code, ed_code]
    if hours is not None:
        parts.append("%g hours" % hours)
    if amount is not None:
        parts.append("amount %.2f" % amount)
    if rate is not None:
        parts.append("rate %g" % rate)
    if job:
        parts.append("job %s" % job)
    dbdt = "/".join(v for v in (values[16].strip(), values[17].strip(), values[2].strip(), values[28].strip()) if v)
    if dbdt:
        parts.append("D/B/D/T %s" % dbdt)
    return ee_code, ", ".join(parts)


def read_options(options):
    def get(name, kind):
        for key, value in options.items():
            if key == name:
                if kind is bool and not isinstance(value, bool):
                    raise ImportFault("Import option %s must be a boolean" % name)
                if kind is int and (isinstance(value, bool) or not isinstance(value, int)):
                    raise ImportFault("Import option %s must be an integer" % name)
                return value
        raise ImportFault("Import option %s is missing" % name)

    result = {"LookupOption": get("LookupOption", int), "DBDTOption": get("DBDTOption", int),
              "FourDigitYear": get("FourDigitYear", bool), "FileFormat": get("FileFormat", int),
              "AutoImportJobCodes": get("AutoImportJobCodes", bool),
              "UseEmployeePayRates": get("UseEmployeePayRates", bool)}
    if result["FileFormat"] != 1:
        raise ImportFault("The demo payroll server reads comma-delimited files only (FileFormat 1)")
    if result["LookupOption"] not in (0, 1):
        raise ImportFault("The demo payroll server looks employees up by name (0) or custom number (1) only")
    if result["DBDTOption"] not in (0, 1):
        raise ImportFault("Unknown DBDTOption %d" % result["DBDTOption"])
    return result


def run_import(tables, cl_nbr, co_nbr, pr_nbr, batch_nbr, file_bytes, options):
    """Checks the file and returns (rejected count, log text). Accepted lines
    add to the batch's check and earnings counts."""
    opts = read_options(options)
    company = Company(tables, cl_nbr, co_nbr)
    payroll = [r for r in tables["TMP_PR"].rows
               if r["CL_NBR"] == cl_nbr and r["CO_NBR"] == co_nbr and r["PR_NBR"] == pr_nbr]
    if not payroll:
        raise ImportFault("Payroll #%d of company #%d does not exist" % (pr_nbr, co_nbr))
    batch = [r for r in tables["PR_BATCH"].rows
             if r["CL_NBR"] == cl_nbr and r["PR_NBR"] == pr_nbr and r["PR_BATCH_NBR"] == batch_nbr]
    if not batch:
        raise ImportFault("Batch #%d of payroll #%d does not exist" % (batch_nbr, pr_nbr))
    if payroll[0]["STATUS"] != "W":
        raise ImportFault("Payroll #%d is already processed" % pr_nbr)

    text = file_bytes.decode("cp1252", errors="replace")
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    log = ["Timeclock import (Tavlora demo payroll server)",
           "Company %s %s, payroll of %s run #%d, batch #%d" % (
               company.row["CUSTOM_COMPANY_NUMBER"], company.row["NAME"],
               payroll[0]["CHECK_DATE"].isoformat(), payroll[0]["RUN_NUMBER"], batch_nbr),
           "Employees by %s, %s D/B/D/T match, %s-digit years, %s job codes, %s pay rates" % (
               LOOKUP_TEXT[opts["LookupOption"]], "full" if opts["DBDTOption"] == 0 else "partial",
               "four" if opts["FourDigitYear"] else "two",
               "automatic" if opts["AutoImportJobCodes"] else "existing",
               "employee" if opts["UseEmployeePayRates"] else "file"),
           ""]
    rejected = 0
    employees = set()
    for number, line in enumerate(lines, 1):
        try:
            ee_code, description = check_line(company, split_line(line), opts)
            employees.add(ee_code)
            log.append("Line %d: accepted: %s" % (number, description))
        except ValueError as error:
            rejected += 1
            log.append("Line %d: rejected: %s" % (number, error))
    accepted = len(lines) - rejected
    if accepted:
        batch[0]["ChecksCount"] += len(employees)
        batch[0]["EarningsCount"] += accepted
    log += ["", "Lines read: %d, accepted: %d, rejected: %d" % (len(lines), accepted, rejected)]
    return rejected, "\r\n".join(log) + "\r\n"
