#!/usr/bin/env python3
"""The demo payroll server: a small Tavlora payroll server for the demo and
the tests (Python 3 standard library only).

It speaks XML-RPC over HTTPS on 127.0.0.1 only, with a certificate made at
start-up by the openssl command in a temporary folder (removed on exit), and
answers the API methods the program calls from a small fixed data set (see
tools/demo/data.py): clients, companies, payrolls, batches, E/D codes, jobs,
D/B/D/T levels, employees and field constants.

Usage:
    python3 tools/demo_payroll_server.py [options]

    --port N                 port on 127.0.0.1 (default 9943; 0 picks a free port)
    --app-key KEY            the application key that tav.sb.connect must bring
                             (default TAVLORA-ALOHA-IMPORT)
    --user NAME:PASSWORD     one more user besides demo:demo (repeatable)
    --expire-after N         a session answers N calls; the next one gets fault
                             810 "Wrong session" and the session is gone
    --fault METHOD:CODE:TEXT answer every call of METHOD with that fault
                             (repeatable)
    --delay METHOD:SECONDS   answer METHOD only after that many seconds
                             (repeatable)
    --garble METHOD          answer METHOD with a body that is not a complete
                             XML-RPC response (repeatable)
    --drop METHOD            carry out METHOD, then close the connection
                             without an answer, as a connection lost while the
                             server works (repeatable)
    --record-dir DIR         also write every timeclock import to DIR:
                             import-NNNN.json (parameters, options, result)
                             and import-NNNN.dat (the file's exact bytes)
    --extra-clients N        N more clients of one company each ("EXTRA01"...), for
                             tests of long client lists
    --bureau N               N more restaurant companies of a payroll service
                             bureau's clients, five to a client ("KOA01" with
                             companies "401" to "405", "KOA02" with "406"...;
                             company k of its client has batch k; see
                             tools/demo/data.py), for bureau runs
    --lifetime SECONDS       stop by itself after that time (for test fixtures)
    --stop-on-stdin-eof      stop when standard input closes (for test fixtures)

On standard output it prints, one per line, for programs that start it:
    PORT <port>
    CA <file of the certificate to trust>
    CLIENT <a client certificate with its key, PEM, signed by the same CA>
    READY
and, when standard error is a terminal, a summary for people there.

Credentials: user "demo", password "demo". A user name "demo@anything" is
accepted too (the part after "@" arrives as a fifth connect parameter and is
recorded). A wrong application key is fault 801 "Unknown application key",
a wrong user name or password fault 802 "Invalid user name or password".

API methods (the first parameter of every one except tav.sb.connect is the
session id; an unknown or expired session is fault 810 "Wrong session"):
    tav.sb.connect(appKey, "", user, password[, extra]) -> {"SESSION": id}
    tav.disconnect(session) -> true
    tav.sb.openClient(session, clNbr) -> true
    tav.runQBQuery(session, base64 query file, ""[, params struct]) -> DATASET struct
        (the query text is read as SQL-like text, see tools/demo/queries.py;
        the query files of the program are in queries/)
    tav.taskQueue.runReport(session, reportNbr, params, prefix) -> task id
        (report 1 is a plain text report, report 2 finishes with errors)
    tav.taskQueue.isTaskFinished(session, taskId) -> false on the first
        question, true afterwards
    tav.taskQueue.deleteTask(session, taskId) -> true
    tav.taskQueue.getReport(session, taskId) -> {"Type", "Report" (base64)}
    tav.sb.TCImport(session, coNbr, prNbr, base64 file, options, prBatchNbr)
        -> {"RejectedRecords": n, "LogFile": base64 of the import log}
        (checks every line, see tools/demo/tcimport.py)
    tav.legacy.postTableChanges(session, changes) -> {"Tables": n, "Status": "OK"}
    tav.taskQueue.tavXImport(session, [{"fileName", "fileData"}], base64 map)
        -> {"taskNbr", "errorLog"} ("-1" and a reason for no files)
    tav.taskQueue.getTavXImportResults(session, taskId) -> one struct per file
        (a line containing "ERROR" counts as an error)
Failures of a call (unknown client, company, payroll or batch; a query the
demo does not understand; a client database not opened) are fault 500.

What the server received, for tests (no session needed; these never count as
calls and ignore the fault options):
    tav.demo.calls() -> array of {"method", "params", "clientCertificate"}
        every API call in order; the password of tav.sb.connect reads
        "********"; a runQBQuery call also has "query" (the table queried)
    tav.demo.imports() -> array of {"CoNbr", "PrNbr", "PrBatchNbr",
        "Options", "File" (base64 of the exact bytes), "RejectedRecords",
        "LogFile"} for every tav.sb.TCImport that got as far as the file
    tav.demo.reset() -> true: forgets the calls and imports recorded
    tav.demo.dropSessions() -> number of sessions dropped (as a restarted
        server would)
    tav.demo.delay(method, seconds) -> true: from now on answer METHOD only
        after that many seconds, as --delay does (0 takes the delay away)
"""

import argparse
import base64
import json
import os
import secrets
import shutil
import signal
import socketserver
import ssl
import sys
import tempfile
import threading
import time
import xmlrpc.client
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from demo import data, queries, tcimport  # noqa: E402
from demo.certificates import make_certificates  # noqa: E402
from demo.tlsclose import CloseNotifyMixin  # noqa: E402

DEFAULT_PORT = 9943
DEFAULT_APP_KEY = "TAVLORA-ALOHA-IMPORT"
WRONG_SESSION = (810, "Wrong session")
GARBLED = (b"<?xml version='1.0'?>\r\n<methodResponse><params><param><value><struct>"
           b"<member><name>SESS")

class Fault(xmlrpc.client.Fault):
    def __init__(self, code, text):
        super().__init__(code, text)


class Options:
    def __init__(self, args):
        self.app_key = args.app_key
        self.users = {"demo": "demo"}
        for user in args.user:
            name, _, password = user.rpartition(":")
            if not name:
                raise SystemExit("--user needs NAME:PASSWORD")
            self.users[name] = password
        self.expire_after = args.expire_after
        self.faults = {}
        for fault in args.fault:
            method, code, text = fault.split(":", 2)
            self.faults[method] = (int(code), text)
        self.delays = {}
        for delay in args.delay:
            method, seconds = delay.rsplit(":", 1)
            self.delays[method] = float(seconds)
        self.garble = set(args.garble)
        self.drop = set(args.drop)
        self.record_dir = args.record_dir
        self.extra_clients = args.extra_clients
        self.bureau = args.bureau
        if not 0 <= self.bureau <= 99:
            raise SystemExit("--bureau takes 0 to 99 companies")


class PayrollServer:
    """The API methods over the data set; every call holds the lock."""

    def __init__(self, options):
        self.options = options
        self.lock = threading.Lock()
        self.tables = data.make_tables()
        data.add_extra_clients(self.tables, options.extra_clients)
        data.add_bureau_clients(self.tables, options.bureau)
        self.sessions = {}
        self.tasks = {}
        self.calls = []
        self.imports = []
        self.import_count = 0

    # -- sessions -------------------------------------------------------------

    def session(self, session_id):
        session = self.sessions.get(session_id)
        if session is None:
            raise Fault(*WRONG_SESSION)
        session["calls"] += 1
        if self.options.expire_after is not None and session["calls"] > self.options.expire_after:
            del self.sessions[session_id]
            raise Fault(*WRONG_SESSION)
        return session

    def open_client(self, session):
        if session["client"] is None:
            raise Fault(500, "No client database is open (call tav.sb.openClient first)")
        return session["client"]

    # -- API methods ----------------------------------------------------------

    def connect(self, app_key, _empty, user, password, *extra):
        if len(extra) > 1:
            raise Fault(500, "tav.sb.connect takes four or five parameters")
        if app_key != self.options.app_key:
            raise Fault(801, "Unknown application key")
        if self.options.users.get(user) != password:
            raise Fault(802, "Invalid user name or password")
        session_id = secrets.token_hex(16)
        self.sessions[session_id] = {"user": user, "extra": extra[0] if extra else None,
                                     "calls": 0, "client": None}
        return {"SESSION": session_id}

    def disconnect(self, session_id):
        self.session(session_id)
        del self.sessions[session_id]
        return True

    def open_client_method(self, session_id, cl_nbr):
        session = self.session(session_id)
        if not any(r["CL_NBR"] == cl_nbr for r in self.tables["TMP_CL"].rows):
            raise Fault(500, "Client #%s does not exist" % cl_nbr)
        session["client"] = cl_nbr
        return True

    def run_query(self, session_id, query_file, _empty, params=None):
        session = self.session(session_id)
        text = bytes(query_file).decode("utf-8", errors="replace")
        try:
            table, result = queries.run_query(self.tables, text, params, session["client"])
        except queries.QueryError as error:
            raise Fault(500, str(error))
        self.calls[-1]["query"] = table
        return result

    def run_report(self, session_id, report_nbr, params, prefix):
        self.session(session_id)
        if report_nbr == 1:
            report = ("ASCII", "Demo report %s%d\r\nParameters: %d\r\n" % (prefix, report_nbr, len(params)))
        elif report_nbr == 2:
            report = ("ERROR", "Report %s%d failed: no data for the period\r\n" % (prefix, report_nbr))
        else:
            raise Fault(500, "Report %s%d does not exist" % (prefix, report_nbr))
        return self.new_task({"kind": "report", "report": report})

    def new_task(self, task):
        task_id = "T%d" % (len(self.tasks) + 1001)
        task["asked"] = False
        self.tasks[task_id] = task
        return task_id

    def task(self, task_id, kind=None):
        task = self.tasks.get(task_id)
        if task is None or (kind and task["kind"] != kind):
            raise Fault(500, "Task %s does not exist" % task_id)
        return task

    def is_task_finished(self, session_id, task_id):
        self.session(session_id)
        task = self.task(task_id)
        finished = task["asked"]
        task["asked"] = True
        return finished

    def delete_task(self, session_id, task_id):
        self.session(session_id)
        self.task(task_id)
        del self.tasks[task_id]
        return True

    def get_report(self, session_id, task_id):
        self.session(session_id)
        kind, text = self.task(task_id, "report")["report"]
        return {"Type": kind, "Report": xmlrpc.client.Binary(text.encode("cp1252"))}

    def tc_import(self, session_id, co_nbr, pr_nbr, file_data, options, batch_nbr):
        session = self.session(session_id)
        cl_nbr = self.open_client(session)
        if not isinstance(options, dict):
            raise Fault(500, "The import options must be a struct")
        file_bytes = bytes(file_data)
        try:
            rejected, log = tcimport.run_import(self.tables, cl_nbr, co_nbr, pr_nbr, batch_nbr, file_bytes,
                                                options)
        except tcimport.ImportFault as error:
            raise Fault(500, str(error))
        self.record_import({"ClNbr": cl_nbr, "CoNbr": co_nbr, "PrNbr": pr_nbr, "PrBatchNbr": batch_nbr,
                            "Options": options, "File": file_bytes, "RejectedRecords": rejected,
                            "LogFile": log})
        return {"RejectedRecords": rejected, "LogFile": xmlrpc.client.Binary(log.encode("cp1252", "replace"))}

    def record_import(self, record):
        self.imports.append(record)
        self.import_count += 1
        if not self.options.record_dir:
            return
        os.makedirs(self.options.record_dir, exist_ok=True)
        stem = os.path.join(self.options.record_dir, "import-%04d" % self.import_count)
        with open(stem + ".dat", "wb") as f:
            f.write(record["File"])
        described = {k: v for k, v in record.items() if k != "File"}
        described["FileText"] = record["File"].decode("cp1252", errors="replace")
        with open(stem + ".json", "w", encoding="utf-8") as f:
            json.dump(described, f, indent=2, ensure_ascii=False)

    def post_table_changes(self, session_id, changes):
        session = self.session(session_id)
        self.open_client(session)
        if not isinstance(changes, dict):
            raise Fault(500, "The changes must be a struct")
        return {"Tables": len(changes), "Status": "OK"}

    def tavx_import(self, session_id, files, map_file):
        self.session(session_id)
        if not files:
            return {"taskNbr": "-1", "errorLog": "No input files"}
        results = []
        for item in files:
            lines = [line for line in bytes(item["fileData"]).decode("cp1252").splitlines() if line.strip()]
            errors = [line for line in lines if "ERROR" in line]
            result = {"inputRowsAmount": len(lines), "importedRowsAmount": len(lines) - len(errors),
                      "realErrorsAmount": len(errors), "warningsAmount": 0}
            if errors:
                result["errorsList"] = xmlrpc.client.Binary("\r\n".join(errors).encode("cp1252"))
            results.append(result)
        return {"taskNbr": self.new_task({"kind": "tavx", "results": results}), "errorLog": ""}

    def tavx_results(self, session_id, task_id):
        self.session(session_id)
        return self.task(task_id, "tavx")["results"]

    # -- test support -----------------------------------------------------------

    def demo_calls(self):
        return self.calls

    def demo_imports(self):
        return [dict(r, File=xmlrpc.client.Binary(r["File"])) for r in self.imports]

    def demo_reset(self):
        self.calls.clear()
        self.imports.clear()
        return True

    def demo_drop_sessions(self):
        count = len(self.sessions)
        self.sessions.clear()
        return count

    def demo_delay(self, method, seconds):
        if seconds:
            self.options.delays[method] = float(seconds)
        else:
            self.options.delays.pop(method, None)
        return True

    # -- dispatch ----------------------------------------------------------------

    def methods(self):
        return {
            "tav.sb.connect": self.connect,
            "tav.disconnect": self.disconnect,
            "tav.sb.openClient": self.open_client_method,
            "tav.runQBQuery": self.run_query,
            "tav.taskQueue.runReport": self.run_report,
            "tav.taskQueue.isTaskFinished": self.is_task_finished,
            "tav.taskQueue.deleteTask": self.delete_task,
            "tav.taskQueue.getReport": self.get_report,
            "tav.sb.TCImport": self.tc_import,
            "tav.legacy.postTableChanges": self.post_table_changes,
            "tav.taskQueue.tavXImport": self.tavx_import,
            "tav.taskQueue.getTavXImportResults": self.tavx_results,
        }

    def demo_methods(self):
        return {
            "tav.demo.calls": self.demo_calls,
            "tav.demo.imports": self.demo_imports,
            "tav.demo.reset": self.demo_reset,
            "tav.demo.dropSessions": self.demo_drop_sessions,
            "tav.demo.delay": self.demo_delay,
        }

    def dispatch(self, method, params, client_certificate):
        demo = self.demo_methods().get(method)
        if demo is not None:
            with self.lock:
                return demo(*params)
        with self.lock:
            delay = self.options.delays.get(method)
        if delay:
            time.sleep(delay)
        with self.lock:
            recorded = list(params)
            if method == "tav.sb.connect" and len(recorded) >= 4:
                recorded[3] = "********"
            self.calls.append({"method": method, "params": recorded, "clientCertificate": client_certificate})
            if method in self.options.faults:
                raise Fault(*self.options.faults[method])
            function = self.methods().get(method)
            if function is None:
                raise Fault(500, "Unknown method %s" % method)
            try:
                return function(*params)
            except TypeError as error:
                raise Fault(500, "Wrong parameters for %s: %s" % (method, error))


class DropConnection(BaseException):
    """Closes the connection without an answer (not an Exception, so that
    the XML-RPC handler does not turn it into an HTTP error)."""


class Handler(SimpleXMLRPCRequestHandler):
    rpc_paths = ()  # any path reaches the methods

    def log_message(self, *args):
        pass

    def do_POST(self):
        certificate = self.connection.getpeercert() or {}
        name = ""
        for rdn in certificate.get("subject", ()):
            for key, value in rdn:
                if key == "commonName":
                    name = value
        self.server.client_certificate.name = name
        try:
            super().do_POST()
        except DropConnection:
            self.close_connection = True


class Server(CloseNotifyMixin, socketserver.ThreadingMixIn, SimpleXMLRPCServer):
    daemon_threads = True

    def __init__(self, payroll, port):
        super().__init__(("127.0.0.1", port), requestHandler=Handler, logRequests=False,
                         allow_none=True, use_builtin_types=True)
        self.payroll = payroll
        self.client_certificate = threading.local()

    def _marshaled_dispatch(self, data, dispatch_method=None, path=None):
        try:
            _params, method = xmlrpc.client.loads(data, use_builtin_types=True)
        except Exception:
            method = None
        if method in self.payroll.options.garble:
            with self.payroll.lock:
                self.payroll.calls.append({"method": method, "params": ["(garbled answer)"],
                                           "clientCertificate": ""})
            return GARBLED
        response = super()._marshaled_dispatch(data, dispatch_method, path)
        if method in self.payroll.options.drop:
            raise DropConnection()
        return response

    def _dispatch(self, method, params):
        return self.payroll.dispatch(method, params, getattr(self.client_certificate, "name", ""))


def main():
    parser = argparse.ArgumentParser(description="The Tavlora demo payroll server (loopback only, TLS).")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT)
    parser.add_argument("--app-key", default=DEFAULT_APP_KEY)
    parser.add_argument("--user", action="append", default=[])
    parser.add_argument("--expire-after", type=int, default=None)
    parser.add_argument("--fault", action="append", default=[])
    parser.add_argument("--delay", action="append", default=[])
    parser.add_argument("--garble", action="append", default=[])
    parser.add_argument("--drop", action="append", default=[])
    parser.add_argument("--record-dir")
    parser.add_argument("--extra-clients", type=int, default=0)
    parser.add_argument("--bureau", type=int, default=0)
    parser.add_argument("--lifetime", type=float)
    parser.add_argument("--stop-on-stdin-eof", action="store_true")
    args = parser.parse_args()
    options = Options(args)

    done = threading.Event()
    for signum in (signal.SIGINT, signal.SIGTERM):
        signal.signal(signum, lambda *_: done.set())
    folder = tempfile.mkdtemp(prefix="tavlora-demo-")
    try:
        # 127.0.0.1 as an IP address only, as a real certificate names it.
        make_certificates(folder, "Tavlora demo payroll server CA", "Tavlora demo", 7,
                          "IP:127.0.0.1,DNS:localhost")
        server = Server(PayrollServer(options), args.port)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        context.load_verify_locations(os.path.join(folder, "ca.pem"))
        context.verify_mode = ssl.CERT_OPTIONAL
        server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()

        port = server.server_address[1]
        print("PORT %d" % port)
        print("CA " + os.path.join(folder, "ca.pem"))
        print("CLIENT " + os.path.join(folder, "client-full.pem"))
        print("READY", flush=True)
        if sys.stderr.isatty():
            print("Tavlora demo payroll server at https://127.0.0.1:%d/ (user demo, password demo); "
                  "trust %s" % (port, os.path.join(folder, "ca.pem")), file=sys.stderr, flush=True)

        if args.stop_on_stdin_eof:
            threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
        done.wait(args.lifetime)
        server.shutdown()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
