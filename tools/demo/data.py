"""The demo payroll server's fixed data set.

Two client databases with three companies in all:

Client 1 "HERON" (Heron Restaurant Group)
    Company 1 "101" Heron Grill: payrolls and batches of every kind (a batch
        without checks, one whose checks have no earnings yet, one with
        earnings, a payroll without batches), E/D codes E01 regular, E02
        overtime, E07-E10 tips and sales, D05 a deduction; jobs SERVER,
        BARTENDER, COOK, HOST, DISH; a D/B/D/T four levels deep with several
        branches per division; employees 101-113 (the sample file
        samples/extpay.101 uses 101-112).
    Company 2 "202" Heron Grill Downtown: one payroll, fewer E/D codes and jobs,
        a D/B/D/T two levels deep (divisions and branches); employees 201-203
        (samples/extpay.202).
Client 2 "BAYSIDE" (Bayside Catering)
    Company 1 "301" Bayside Catering: no payrolls, no D/B/D/T, two employees.

With the server's --bureau N, N more companies of a payroll service bureau's
clients, five to a client (add_bureau_clients): client "KOA01" (Koa Kitchen
Group 01) with companies "401" to "405", "KOA02" with "406" to "410", and so
on, each company with one open batch and the codes of Heron Grill
(samples/extpay.401).

Internal numbers (CL_NBR, CO_NBR, PR_NBR, ...) are numbered per client
database, as the payroll server numbers them, so company 1 exists in both
clients. Employee numbers are stored right-aligned in nine characters, as the
server keeps them.
"""

import datetime

# Column type codes of query results (the JDBC codes).
FLOAT, INTEGER, STRING, BOOLEAN, DATE, DATETIME = 2, 4, 12, 16, 91, 93


class Table:
    """Columns are (name, type code, size, nullable); rows are dicts by column
    name. A per-client table is read from the session's open client database
    only."""

    def __init__(self, name, columns, rows, per_client):
        self.name = name
        self.columns = columns
        self.rows = rows
        self.per_client = per_client

    def column(self, name):
        for col in self.columns:
            if col[0].upper() == name.upper():
                return col
        return None


def d(text):
    return datetime.date.fromisoformat(text)


def ee_number(number):
    return str(number).rjust(9)


CLIENTS = [
    {"CL_NBR": 1, "CUSTOM_CLIENT_NUMBER": "HERON", "NAME": "Heron Restaurant Group"},
    {"CL_NBR": 2, "CUSTOM_CLIENT_NUMBER": "BAYSIDE", "NAME": "Bayside Catering"},
]

COMPANIES = [
    {"CL_NBR": 1, "CO_NBR": 1, "CUSTOM_COMPANY_NUMBER": "101", "NAME": "Heron Grill",
     "FEIN": "900000101", "ACTIVE": True},
    {"CL_NBR": 1, "CO_NBR": 2, "CUSTOM_COMPANY_NUMBER": "202", "NAME": "Heron Grill Downtown",
     "FEIN": "900000202", "ACTIVE": True},
    {"CL_NBR": 2, "CO_NBR": 1, "CUSTOM_COMPANY_NUMBER": "301", "NAME": "Bayside Catering",
     "FEIN": None, "ACTIVE": False},
]

PAYROLLS = [
    # STATUS: W pending, P processed. PROCESS_DATE is null until processed.
    {"CL_NBR": 1, "CO_NBR": 1, "PR_NBR": 1, "RUN_NUMBER": 1, "CHECK_DATE": d("2024-12-13"),
     "PAYROLL_TYPE": "R", "STATUS": "W", "PROCESS_DATE": None},
    {"CL_NBR": 1, "CO_NBR": 1, "PR_NBR": 2, "RUN_NUMBER": 1, "CHECK_DATE": d("2024-12-20"),
     "PAYROLL_TYPE": "R", "STATUS": "W", "PROCESS_DATE": None},
    {"CL_NBR": 1, "CO_NBR": 1, "PR_NBR": 3, "RUN_NUMBER": 2, "CHECK_DATE": d("2024-12-20"),
     "PAYROLL_TYPE": "S", "STATUS": "W", "PROCESS_DATE": None},
    {"CL_NBR": 1, "CO_NBR": 1, "PR_NBR": 5, "RUN_NUMBER": 1, "CHECK_DATE": d("2024-12-06"),
     "PAYROLL_TYPE": "R", "STATUS": "P",
     "PROCESS_DATE": datetime.datetime(2024, 12, 4, 16, 30, 5)},
    {"CL_NBR": 1, "CO_NBR": 2, "PR_NBR": 4, "RUN_NUMBER": 1, "CHECK_DATE": d("2024-12-13"),
     "PAYROLL_TYPE": "R", "STATUS": "W", "PROCESS_DATE": None},
]

BATCHES = [
    # Payroll 1: a batch without checks and one whose checks have no earnings.
    {"CL_NBR": 1, "PR_NBR": 1, "PR_BATCH_NBR": 1, "PERIOD_BEGIN_DATE": d("2024-12-02"),
     "PERIOD_END_DATE": d("2024-12-08"), "FREQUENCY": "W", "ChecksCount": 0, "EarningsCount": 0},
    {"CL_NBR": 1, "PR_NBR": 1, "PR_BATCH_NBR": 2, "PERIOD_BEGIN_DATE": d("2024-12-02"),
     "PERIOD_END_DATE": d("2024-12-08"), "FREQUENCY": "W", "ChecksCount": 4, "EarningsCount": 0},
    # Payroll 2: checks with earnings.
    {"CL_NBR": 1, "PR_NBR": 2, "PR_BATCH_NBR": 3, "PERIOD_BEGIN_DATE": d("2024-12-09"),
     "PERIOD_END_DATE": d("2024-12-15"), "FREQUENCY": "W", "ChecksCount": 12, "EarningsCount": 36},
    # Payroll 3 has no batch; payroll 5 (processed) keeps its batch.
    {"CL_NBR": 1, "PR_NBR": 5, "PR_BATCH_NBR": 5, "PERIOD_BEGIN_DATE": d("2024-11-25"),
     "PERIOD_END_DATE": d("2024-12-01"), "FREQUENCY": "W", "ChecksCount": 12, "EarningsCount": 41},
    # Company 2.
    {"CL_NBR": 1, "PR_NBR": 4, "PR_BATCH_NBR": 4, "PERIOD_BEGIN_DATE": d("2024-12-02"),
     "PERIOD_END_DATE": d("2024-12-08"), "FREQUENCY": "W", "ChecksCount": 0, "EarningsCount": 0},
]


def ed(cl, co, nbr, code, description, rate=None):
    return {"CL_NBR": cl, "CO_NBR": co, "CO_E_D_CODES_NBR": nbr, "CUSTOM_E_D_CODE_NUMBER": code,
            "DESCRIPTION": description, "E_D_CODE_TYPE": code[0], "RATE": rate}


ED_CODES = [
    ed(1, 1, 1, "E01", "Regular"),
    ed(1, 1, 2, "E02", "Overtime"),
    ed(1, 1, 3, "E07", "Declared Tips"),
    ed(1, 1, 4, "E08", "Cash Tips"),
    ed(1, 1, 5, "E09", "Sales"),
    ed(1, 1, 6, "E10", "Credit Card Tips"),
    ed(1, 1, 7, "D05", "Uniform", 7.5),
    ed(1, 2, 8, "E01", "Regular"),
    ed(1, 2, 9, "E02", "Overtime"),
    ed(1, 2, 10, "E07", "Declared Tips"),
    ed(1, 2, 11, "E08", "Cash Tips"),
    ed(2, 1, 1, "E01", "Regular Hours"),
    ed(2, 1, 2, "E02", "Overtime Hours"),
]


def job(cl, co, nbr, code, description, rate=None):
    return {"CL_NBR": cl, "CO_NBR": co, "CO_JOBS_NBR": nbr, "DESCRIPTION": code,
            "TRUE_DESCRIPTION": description, "RATE_PER_HOUR": rate}


JOBS = [
    job(1, 1, 1, "SERVER", "Server", 2.13),
    job(1, 1, 2, "BARTENDER", "Bartender", 4.25),
    job(1, 1, 3, "COOK", "Line Cook", 16.5),
    job(1, 1, 4, "HOST", "Host"),
    job(1, 1, 5, "DISH", "Dishwasher", 13.25),
    job(1, 2, 6, "SERVER", "Server", 2.13),
    job(1, 2, 7, "COOK", "Line Cook"),
    job(1, 2, 8, "DISH", "Dishwasher"),
    job(2, 1, 1, "CATER", "Caterer", 15.0),
]

# D/B/D/T trees: division -> branch -> department -> team, each as
# (number, name, children). A company's depth is that of its deepest leaf.
DBDT_TREES = {
    (1, 1): [
        ("1", "Front of House", [
            ("10", "Dining Room", [
                ("100", "Servers", [("A", "Lunch", []), ("B", "Dinner", [])]),
                ("101", "Hosts", [("A", "Lunch", [])]),
            ]),
            ("11", "Bar", [("110", "Bartenders", [("A", "Evening", [])])]),
            ("12", "Patio", [("120", "Patio Service", [("S", "Summer", [])])]),
        ]),
        ("2", "Back of House", [
            ("20", "Kitchen", [
                ("200", "Line", [("A", "Day", []), ("B", "Night", [])]),
                ("201", "Prep", [("A", "Morning", [])]),
            ]),
            ("21", "Dish Room", [("210", "Dish", [("A", "Day", [])])]),
        ]),
    ],
    (1, 2): [
        ("1", "Downtown", [("10", "Dining", []), ("20", "Kitchen", [])]),
        ("2", "Catering", [("30", "Events", [])]),
    ],
}

LEVEL_FIELDS = [
    ("CUSTOM_DIVISION_NUMBER", "DIVISION_NAME", "PRINT_DIVISION"),
    ("CUSTOM_BRANCH_NUMBER", "BRANCH_NAME", "PRINT_BRANCH"),
    ("CUSTOM_DEPARTMENT_NUMBER", "DEPARTMENT_NAME", "PRINT_DEPARTMENT"),
    ("CUSTOM_TEAM_NUMBER", "TEAM_NAME", "PRINT_TEAM"),
]


def dbdt_paths(tree):
    """Every root-to-leaf path as a list of (number, name)."""
    for number, name, children in tree:
        if not children:
            yield [(number, name)]
        for path in dbdt_paths(children):
            yield [(number, name)] + path


def dbdt_rows():
    rows = []
    for company in COMPANIES:
        key = (company["CL_NBR"], company["CO_NBR"])
        paths = list(dbdt_paths(DBDT_TREES.get(key, [])))
        depth = max((len(p) for p in paths), default=0)
        for path in paths:
            row = {"CL_NBR": key[0], "CO_NBR": key[1], "DBDT_LEVEL": str(depth), "TAG": None,
                   "CUSTOM_COMPANY_NUMBER": company["CUSTOM_COMPANY_NUMBER"],
                   "COMPANY_NAME": company["NAME"]}
            for level, (number_field, name_field, print_field) in enumerate(LEVEL_FIELDS):
                number, name = path[level] if level < len(path) else ("", "")
                row[number_field] = number
                row[name_field] = name
                row[print_field] = "Y" if number else ""
            rows.append(row)
    return rows


def ee(cl, co, nbr, number, first, last, dbdt, rate=None, hired="2022-03-01", status="F"):
    levels = (list(dbdt) + ["", "", "", ""])[:4]
    return {"CL_NBR": cl, "CO_NBR": co, "EE_NBR": nbr, "CUSTOM_EMPLOYEE_NUMBER": ee_number(number),
            "FIRST_NAME": first, "LAST_NAME": last,
            "CUSTOM_DIVISION_NUMBER": levels[0], "CUSTOM_BRANCH_NUMBER": levels[1],
            "CUSTOM_DEPARTMENT_NUMBER": levels[2], "CUSTOM_TEAM_NUMBER": levels[3],
            "CURRENT_TERMINATION_CODE": "A", "POSITION_STATUS": status, "RATE_AMOUNT": rate,
            "CURRENT_HIRE_DATE": d(hired) if hired else None}


SERVERS = ("1", "10", "100", "B")
BAR = ("1", "11", "110", "A")
LINE = ("2", "20", "200", "A")
HOSTS = ("1", "10", "101", "A")
DISH = ("2", "21", "210", "A")

EMPLOYEES = [
    ee(1, 1, 1, 101, "Ana", "Alvarez", SERVERS, 2.13),
    ee(1, 1, 2, 102, "Ben", "Brooks", SERVERS, 2.13),
    ee(1, 1, 3, 103, "Cleo", "Carter", BAR, 4.25),
    ee(1, 1, 4, 104, "Dev", "Dhillon", LINE, 16.5),
    ee(1, 1, 5, 105, "Eli", "Evans", LINE, 15.75),
    ee(1, 1, 6, 106, "Fay", "Foster", HOSTS, 12.0, status="P"),
    ee(1, 1, 7, 107, "Gus", "Garcia", DISH, 13.25),
    ee(1, 1, 8, 108, "Hana", "Hayes", SERVERS, None),
    ee(1, 1, 9, 109, "Ivo", "Ibarra", BAR, 4.25),
    ee(1, 1, 10, 110, "José", "Jiménez", LINE, 17.0),
    ee(1, 1, 11, 111, "Kai", "Kowalski", SERVERS, 2.13),
    ee(1, 1, 12, 112, "Zoë", "Lambert", DISH, 13.25, hired=None),
    ee(1, 1, 13, 113, "Mo", "Murphy", ("1", "12", "120", "S"), 2.13, status="S"),
    ee(1, 2, 14, 201, "Nia", "Nguyen", ("1", "10"), 2.13),
    ee(1, 2, 15, 202, "Otto", "Olsen", ("1", "20"), 16.0),
    ee(1, 2, 16, 203, "Pia", "Park", ("1", "20"), 13.0),
    ee(2, 1, 1, 301, "Quinn", "Reyes", (), 15.0),
    ee(2, 1, 2, 302, "Rita", "Stone", (), 15.0),
]


def constants(table, field, entries):
    return [{"TABLE_NAME": table, "FIELD_NAME": field, "NAME": name, "CODE": code}
            for name, code in entries]


FIELD_CONSTANTS = (
    constants("EE", "CURRENT_TERMINATION_CODE", [
        ("Active", "A"), ("Involuntary Layoff", "I"), ("Terminated", "M"), ("Leave of Absence", "V"),
        ("Seasonal", "S"), ("FMLA", "Z")])
    + constants("EE", "POSITION_STATUS", [
        ("N/A", "N"), ("Full Time", "F"), ("Part Time", "P"), ("Seasonal", "S")])
    + constants("CL_PERSON", "ETHNICITY", [
        ("Asian", "A"), ("Hispanic or Latino", "H"), ("White", "C"), ("Not Applicable", "P")])
    + constants("EE", "EEO_CLASS", [("Officials and Managers", "1"), ("Service Workers", "9")])
)

CL_E_DS = [
    {"CL_NBR": 1, "CL_E_DS_NBR": n, "CUSTOM_E_D_CODE_NUMBER": c, "DESCRIPTION": t}
    for n, c, t in [(1, "E01", "Regular"), (2, "E02", "Overtime"), (3, "E07", "Declared Tips"),
                    (4, "E08", "Cash Tips"), (5, "E09", "Sales"), (6, "E10", "Credit Card Tips"),
                    (7, "D05", "Uniform")]
] + [
    {"CL_NBR": 2, "CL_E_DS_NBR": 1, "CUSTOM_E_D_CODE_NUMBER": "E01", "DESCRIPTION": "Regular Hours"},
    {"CL_NBR": 2, "CL_E_DS_NBR": 2, "CUSTOM_E_D_CODE_NUMBER": "E02", "DESCRIPTION": "Overtime Hours"},
]

TIME_OFF = [
    {"CL_NBR": 1, "CO_NBR": 1, "CO_TIME_OFF_ACCRUAL_NBR": 1, "DESCRIPTION": "Vacation"},
    {"CL_NBR": 1, "CO_NBR": 1, "CO_TIME_OFF_ACCRUAL_NBR": 2, "DESCRIPTION": "Sick"},
    {"CL_NBR": 1, "CO_NBR": 2, "CO_TIME_OFF_ACCRUAL_NBR": 3, "DESCRIPTION": "Vacation"},
]

STATES = [
    {"CL_NBR": 1, "CO_NBR": 1, "CO_STATES_NBR": 1, "STATE": "HI", "STATE_EIN": "W12345678-01"},
    {"CL_NBR": 1, "CO_NBR": 2, "CO_STATES_NBR": 2, "STATE": "HI", "STATE_EIN": "W12345678-02"},
    {"CL_NBR": 2, "CO_NBR": 1, "CO_STATES_NBR": 1, "STATE": "CA", "STATE_EIN": None},
]

ADDITIONAL_INFO_NAMES = [
    {"CL_NBR": 1, "CO_NBR": 1, "CO_ADDITIONAL_INFO_NAMES_NBR": 1, "NAME": "Locker", "DATA_TYPE": "S"},
    {"CL_NBR": 1, "CO_NBR": 1, "CO_ADDITIONAL_INFO_NAMES_NBR": 2, "NAME": "Shoe Size", "DATA_TYPE": "N"},
]


def make_tables():
    """A fresh copy of every table, by upper-case name."""
    def table(name, columns, rows, per_client):
        return Table(name, columns, [dict(r) for r in rows], per_client)

    tables = [
        table("TMP_CL", [("CL_NBR", INTEGER, 0, False), ("CUSTOM_CLIENT_NUMBER", STRING, 20, False),
                         ("NAME", STRING, 40, False)], CLIENTS, False),
        table("TMP_CO", [("CL_NBR", INTEGER, 0, False), ("CO_NBR", INTEGER, 0, False),
                         ("CUSTOM_COMPANY_NUMBER", STRING, 20, False), ("NAME", STRING, 40, False),
                         ("FEIN", STRING, 9, True), ("ACTIVE", BOOLEAN, 0, False)], COMPANIES, False),
        table("TMP_PR", [("CL_NBR", INTEGER, 0, False), ("CO_NBR", INTEGER, 0, False),
                         ("PR_NBR", INTEGER, 0, False), ("RUN_NUMBER", INTEGER, 0, False),
                         ("CHECK_DATE", DATE, 0, False), ("PAYROLL_TYPE", STRING, 1, False),
                         ("STATUS", STRING, 1, False), ("PROCESS_DATE", DATETIME, 0, True)],
              PAYROLLS, False),
        table("PR_BATCH", [("CL_NBR", INTEGER, 0, False), ("PR_NBR", INTEGER, 0, False),
                           ("PR_BATCH_NBR", INTEGER, 0, False), ("PERIOD_BEGIN_DATE", DATE, 0, False),
                           ("PERIOD_END_DATE", DATE, 0, False), ("FREQUENCY", STRING, 1, True),
                           ("ChecksCount", INTEGER, 0, False), ("EarningsCount", INTEGER, 0, False)],
              BATCHES, True),
        table("CO_E_D_CODES", [("CL_NBR", INTEGER, 0, False), ("CO_NBR", INTEGER, 0, False),
                               ("CO_E_D_CODES_NBR", INTEGER, 0, False),
                               ("CUSTOM_E_D_CODE_NUMBER", STRING, 20, False),
                               ("DESCRIPTION", STRING, 40, True), ("E_D_CODE_TYPE", STRING, 2, False),
                               ("RATE", FLOAT, 0, True)], ED_CODES, True),
        table("CO_JOBS", [("CL_NBR", INTEGER, 0, False), ("CO_NBR", INTEGER, 0, False),
                          ("CO_JOBS_NBR", INTEGER, 0, False), ("DESCRIPTION", STRING, 20, False),
                          ("TRUE_DESCRIPTION", STRING, 40, True), ("RATE_PER_HOUR", FLOAT, 0, True)],
              JOBS, True),
        table("CUSTOM_DBDT",
              [("CL_NBR", INTEGER, 0, False), ("CO_NBR", INTEGER, 0, False), ("DBDT_LEVEL", STRING, 1, False),
               ("TAG", INTEGER, 0, True), ("CUSTOM_COMPANY_NUMBER", STRING, 20, False),
               ("COMPANY_NAME", STRING, 40, False)]
              + [col for number, name, prt in LEVEL_FIELDS
                 for col in ((number, STRING, 20, True), (name, STRING, 40, True), (prt, STRING, 1, True))],
              dbdt_rows(), True),
        table("EE", [("CL_NBR", INTEGER, 0, False), ("CO_NBR", INTEGER, 0, False), ("EE_NBR", INTEGER, 0, False),
                     ("CUSTOM_EMPLOYEE_NUMBER", STRING, 9, False), ("FIRST_NAME", STRING, 20, True),
                     ("LAST_NAME", STRING, 30, True), ("CUSTOM_DIVISION_NUMBER", STRING, 20, True),
                     ("CUSTOM_BRANCH_NUMBER", STRING, 20, True), ("CUSTOM_DEPARTMENT_NUMBER", STRING, 20, True),
                     ("CUSTOM_TEAM_NUMBER", STRING, 20, True), ("CURRENT_TERMINATION_CODE", STRING, 1, False),
                     ("POSITION_STATUS", STRING, 1, False), ("RATE_AMOUNT", FLOAT, 0, True),
                     ("CURRENT_HIRE_DATE", DATE, 0, True)], EMPLOYEES, True),
        table("V_FIELD_CONSTANTS", [("TABLE_NAME", STRING, 40, False), ("FIELD_NAME", STRING, 40, False),
                                    ("NAME", STRING, 80, False), ("CODE", STRING, 4, False)],
              FIELD_CONSTANTS, False),
        table("CL_E_DS", [("CL_NBR", INTEGER, 0, False), ("CL_E_DS_NBR", INTEGER, 0, False),
                          ("CUSTOM_E_D_CODE_NUMBER", STRING, 20, False), ("DESCRIPTION", STRING, 40, True)],
              CL_E_DS, True),
        table("CO_TIME_OFF_ACCRUAL", [("CL_NBR", INTEGER, 0, False), ("CO_NBR", INTEGER, 0, False),
                                      ("CO_TIME_OFF_ACCRUAL_NBR", INTEGER, 0, False),
                                      ("DESCRIPTION", STRING, 40, False)], TIME_OFF, True),
        table("CO_STATES", [("CL_NBR", INTEGER, 0, False), ("CO_NBR", INTEGER, 0, False),
                            ("CO_STATES_NBR", INTEGER, 0, False), ("STATE", STRING, 2, False),
                            ("STATE_EIN", STRING, 30, True)], STATES, True),
        table("CO_ADDITIONAL_INFO_NAMES", [("CL_NBR", INTEGER, 0, False), ("CO_NBR", INTEGER, 0, False),
                                           ("CO_ADDITIONAL_INFO_NAMES_NBR", INTEGER, 0, False),
                                           ("NAME", STRING, 40, False), ("DATA_TYPE", STRING, 1, False)],
              ADDITIONAL_INFO_NAMES, True),
    ]
    return {t.name.upper(): t for t in tables}


def add_extra_clients(tables, count):
    """Adds `count` clients of one company each (no payrolls or codes), for
    tests of long client lists: CL_NBR 101.., numbers EXTRA01.."""
    for i in range(1, count + 1):
        tables["TMP_CL"].rows.append({"CL_NBR": 100 + i, "CUSTOM_CLIENT_NUMBER": "EXTRA%02d" % i,
                                      "NAME": "Extra Client %02d" % i})
        tables["TMP_CO"].rows.append({"CL_NBR": 100 + i, "CO_NBR": 1, "CUSTOM_COMPANY_NUMBER": "9%02d" % i,
                                      "NAME": "Extra Company %02d" % i, "FEIN": None, "ACTIVE": True})


# The employees of every bureau company (number, names, D/B/D/T, rate).
BUREAU_EMPLOYEES = [
    (401, "Lani", "Akana", SERVERS, 2.13),
    (402, "Keoni", "Baker", BAR, 4.25),
    (403, "Malia", "Cruz", LINE, 16.5),
    (404, "Noa", "Dang", HOSTS, 12.0),
    (405, "Kai", "Ellis", DISH, 13.25),
]


def add_bureau_clients(tables, count):
    """Adds `count` restaurant companies of a payroll service bureau's
    clients, five to a client as restaurant groups have them: company
    numbers 401.., client numbers KOA01 (companies 401-405), KOA02 (406-410)
    and so on (CL_NBR 201..). Company k of its client (CO_NBR k) has one
    pending payroll (PR_NBR k, 12/13/2024) with batch k (checks, no earnings
    yet), Heron Grill's E/D codes, jobs and D/B/D/T tree, and employees
    401-405 (samples/extpay.401 is company 401's week)."""
    tree = list(dbdt_paths(DBDT_TREES[(1, 1)]))
    heron_eds = [r for r in ED_CODES if r["CL_NBR"] == 1 and r["CO_NBR"] == 1]
    heron_jobs = [r for r in JOBS if r["CL_NBR"] == 1 and r["CO_NBR"] == 1]
    for i in range(1, count + 1):
        group, co = divmod(i - 1, 5)
        cl, co = 201 + group, co + 1
        number = "4%02d" % i
        name = "Koa Kitchen %02d" % i
        if co == 1:
            tables["TMP_CL"].rows.append({"CL_NBR": cl, "CUSTOM_CLIENT_NUMBER": "KOA%02d" % (group + 1),
                                          "NAME": "Koa Kitchen Group %02d" % (group + 1)})
            for row in CL_E_DS:
                if row["CL_NBR"] == 1:
                    tables["CL_E_DS"].rows.append(dict(row, CL_NBR=cl))
        tables["TMP_CO"].rows.append({"CL_NBR": cl, "CO_NBR": co, "CUSTOM_COMPANY_NUMBER": number, "NAME": name,
                                      "FEIN": None, "ACTIVE": True})
        tables["TMP_PR"].rows.append({"CL_NBR": cl, "CO_NBR": co, "PR_NBR": co, "RUN_NUMBER": 1,
                                      "CHECK_DATE": d("2024-12-13"), "PAYROLL_TYPE": "R", "STATUS": "W",
                                      "PROCESS_DATE": None})
        tables["PR_BATCH"].rows.append({"CL_NBR": cl, "PR_NBR": co, "PR_BATCH_NBR": co,
                                        "PERIOD_BEGIN_DATE": d("2024-12-02"), "PERIOD_END_DATE": d("2024-12-08"),
                                        "FREQUENCY": "W", "ChecksCount": 5, "EarningsCount": 0})
        for n, row in enumerate(heron_eds, 1):
            tables["CO_E_D_CODES"].rows.append(dict(row, CL_NBR=cl, CO_NBR=co,
                                                    CO_E_D_CODES_NBR=(co - 1) * len(heron_eds) + n))
        for n, row in enumerate(heron_jobs, 1):
            tables["CO_JOBS"].rows.append(dict(row, CL_NBR=cl, CO_NBR=co, CO_JOBS_NBR=(co - 1) * len(heron_jobs) + n))
        for path in tree:
            row = {"CL_NBR": cl, "CO_NBR": co, "DBDT_LEVEL": "4", "TAG": None,
                   "CUSTOM_COMPANY_NUMBER": number, "COMPANY_NAME": name}
            for level, (number_field, name_field, print_field) in enumerate(LEVEL_FIELDS):
                row[number_field], row[name_field] = path[level]
                row[print_field] = "Y"
            tables["CUSTOM_DBDT"].rows.append(row)
        for n, (code, first, last, dbdt, rate) in enumerate(BUREAU_EMPLOYEES, 1):
            tables["EE"].rows.append(ee(cl, co, (co - 1) * len(BUREAU_EMPLOYEES) + n, code, first, last, dbdt, rate))
