"""The demo payroll server's query files and their results.

A query file is a short SQL-like text:

    -- comment lines
    SELECT column, column, ...      (or SELECT *)
    FROM table
    WHERE column = :PARAM AND ...   (optional)
    ORDER BY column [DESC], ...     (optional)

Each :PARAM is taken from the parameter struct of the call (names without
regard to letter case). A per-client table answers only with the rows of the
client database the session opened.

Results are the payroll server's DATASET struct:

    {"DATASET": {"meta": {key: {"tb", "nm", "tp", "sz", "nl"}, ...},
                 "val": {"0": {key: value, ...}, "1": ..., ...}}}

Column keys are "c0", "c1", ... (not the field names). Null values take the
server's several null forms: an integer as <value></value>, a float as an
empty string, a date as <nil/>, and a null date-time is left out of its
record. A set without rows has "val" as an empty string.

One table is not a dataset: SELECT * FROM SERVER_INFO answers with a plain
struct ("VERSION", "TABLES"), which a client must refuse as a query result.
"""

import datetime
import re
import xmlrpc.client

from . import data


class QueryError(Exception):
    pass


class EmptyValue:
    """Written as <value></value>."""


xmlrpc.client.Marshaller.dispatch[EmptyValue] = lambda self, value, write: write("<value></value>")


class Nil:
    """Written as <value><nil/></value>."""


xmlrpc.client.Marshaller.dispatch[Nil] = lambda self, value, write: write("<value><nil/></value>")


class Query:
    def __init__(self, columns, table, conditions, order):
        self.columns = columns        # list of names, or ["*"]
        self.table = table
        self.conditions = conditions  # list of (column, parameter)
        self.order = order            # list of (column, descending)


_QUERY = re.compile(r"^SELECT\s+(?P<cols>.+?)\s+FROM\s+(?P<table>\w+)"
                    r"(?:\s+WHERE\s+(?P<where>.+?))?(?:\s+ORDER\s+BY\s+(?P<order>.+?))?\s*;?$",
                    re.IGNORECASE | re.DOTALL)


def parse_query(text):
    lines = [line.split("--", 1)[0] for line in text.splitlines()]
    body = " ".join(" ".join(lines).split())
    match = _QUERY.match(body)
    if not match:
        raise QueryError("The query is not understood: %s" % (body[:80] or "(empty)"))
    columns = [c.strip() for c in match.group("cols").split(",")]
    conditions = []
    if match.group("where"):
        for part in re.split(r"\s+AND\s+", match.group("where"), flags=re.IGNORECASE):
            cond = re.fullmatch(r"(\w+)\s*=\s*:(\w+)", part.strip())
            if not cond:
                raise QueryError("The condition is not understood: %s" % part.strip())
            conditions.append((cond.group(1), cond.group(2)))
    order = []
    if match.group("order"):
        for part in match.group("order").split(","):
            words = part.split()
            if len(words) == 2 and words[1].upper() in ("ASC", "DESC"):
                order.append((words[0], words[1].upper() == "DESC"))
            elif len(words) == 1:
                order.append((words[0], False))
            else:
                raise QueryError("The order is not understood: %s" % part.strip())
    return Query(columns, match.group("table"), conditions, order)


def lookup_param(params, name):
    for key, value in (params or {}).items():
        if key.upper() == name.upper():
            return value
    raise QueryError("The query parameter %s is missing" % name)


def run_query(tables, text, params, open_client):
    """The table name and the result struct of the query text."""
    query = parse_query(text)
    if query.table.upper() == "SERVER_INFO":
        return "SERVER_INFO", {"VERSION": "Tavlora demo payroll server 1.0", "TABLES": len(tables)}
    table = tables.get(query.table.upper())
    if table is None:
        raise QueryError("Unknown table %s" % query.table)
    if table.per_client and open_client is None:
        raise QueryError("Table %s needs an open client database (tav.sb.openClient)" % table.name)
    if query.columns == ["*"]:
        columns = list(table.columns)
    else:
        columns = []
        for name in query.columns:
            col = table.column(name)
            if col is None:
                raise QueryError("Unknown column %s of table %s" % (name, table.name))
            columns.append(col)
    conditions = []
    for name, param in query.conditions:
        col = table.column(name)
        if col is None:
            raise QueryError("Unknown column %s of table %s" % (name, table.name))
        conditions.append((col[0], lookup_param(params, param)))
    rows = [r for r in table.rows
            if (not table.per_client or r["CL_NBR"] == open_client)
            and all(r[c] == v for c, v in conditions)]
    for name, descending in reversed(query.order):
        col = table.column(name)
        if col is None:
            raise QueryError("Unknown column %s of table %s" % (name, table.name))
        rows.sort(key=lambda r: (r[col[0]] is not None, r[col[0]]), reverse=descending)
    return table.name, dataset_struct(table.name, columns, rows)


def wire_value(type_code, value):
    """The value as the server writes it; None leaves the value out."""
    if value is None:
        if type_code == data.INTEGER:
            return EmptyValue()
        if type_code == data.DATE:
            return Nil()
        if type_code == data.DATETIME:
            return None
        return ""
    if type_code == data.DATE:
        return datetime.datetime(value.year, value.month, value.day)
    if type_code == data.FLOAT:
        return float(value)
    return value



def dataset_struct(table_name, columns, rows):
    meta = {}
    for index, (name, type_code, size, nullable) in enumerate(columns):
        desc = {"tb": table_name, "nm": name, "tp": type_code}
        if size:
            desc["sz"] = size
        desc["nl"] = 1 if nullable else 0
        meta["c%d" % index] = desc
    values = {}
    for number, row in enumerate(rows):
        record = {}
        for index, (name, type_code, _size, _nullable) in enumerate(columns):
            value = wire_value(type_code, row[name])
            if value is not None:
                record["c%d" % index] = value
        values[str(number)] = record
    return {"DATASET": {"meta": meta, "val": values if values else ""}}
