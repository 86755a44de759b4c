#!/usr/bin/env python3
"""An XML-RPC peer over TLS for the client's tests (standard library only).

At start it makes a throwaway CA, a server certificate that names only
127.0.0.1, and a client certificate (certificate and key in one PEM file),
with the openssl command in a temporary folder. It listens on 127.0.0.1 on a
free port and prints, one per line:
    PORT <port>
    CA <CA certificate file>
    CLIENT <client certificate file>
    READY
It stops when its standard input closes, or after a bounded time.

Methods: echo (returns its parameters as an array), echo1 (returns its first
parameter), fail (raises a fault 810 "Wrong session").
Canned answers by request path: POST /canned/<name> returns exactly the
bytes of CANNED[name]; /status500 answers HTTP 500; /stall sends the headers
and then nothing; /large and /large-unsized send 5000 bytes (with and
without Content-Length); /whoami returns the common name of the client's
certificate (empty without one); /reset reads the whole request and then
resets the connection without an answer, as a server that fails right after
receiving it; /hold reads the whole request and answers "held" only after
HOLD_SECONDS (nothing when the client closes the connection first), and
/held answers "yes" once a /hold request has been read whole ("no" when
none is within HELD_WAIT_SECONDS), so that a test knows its request is in.
"""
import os
import select
import shutil
import socket
import socketserver
import ssl
import struct
import sys
import tempfile
import threading
import time
import xmlrpc.client
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

from demo.certificates import make_certificates  # noqa: E402
from demo.tlsclose import CloseNotifyMixin  # noqa: E402

LIFETIME_SECONDS = 120
HOLD_SECONDS = 3
HELD_WAIT_SECONDS = 60

# Set once a /hold request has been read whole.
held = threading.Event()

RESPONSE = b"<?xml version='1.0'?>\r\n<methodResponse><params><param>%s</param></params></methodResponse>"


def member(name, value):
    return b"<member><name>" + name + b"</name>" + value + b"</member>"


CANNED = {
    # Every way the server writes an empty value.
    "nullforms": RESPONSE % (b"<value><struct>"
                             + member(b"a", b"<value></value>")
                             + member(b"b", b"<value><string></string></value>")
                             + member(b"c", b"<value><nil/></value>")
                             + member(b"d", b"<VALUE></NIL></VALUE>")
                             + member(b"e", b"<value><String></null></String></value>")
                             + member(b"f", b"<value>  </value>")
                             + member(b"g", b"<value>plain</value>")
                             + b"</struct></value>"),
    "blank": b"  \r\n\t  ",
    "notxml": b"<methodResponse><params/></methodResponse>",
    "faultstruct": RESPONSE % (b"<value><struct>"
                               + member(b"faultCode", b"<value><int>77</int></value>")
                               + member(b"faultString", b"<value><string>Looks &amp; fails</string></value>")
                               + b"</struct></value>"),
    "cases": RESPONSE % (b"<VALUE><Struct>"
                         + b"<MEMBER><NAME>SESSION</NAME><Value><STRING>s-1</STRING></Value></MEMBER>"
                         + b"<member><name>Count</name><value><I4>12</I4></value></member>"
                         + b"</Struct></VALUE>"),
    "latin1": b"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<methodResponse><params><param>"
              b"<value><string>Caf\xe9 \x80 &#233;</string></value></param></params></methodResponse>",
    "badint": RESPONSE % b"<value><int>12a</int></value>",
    "malformed": b"<?xml version='1.0'?><methodResponse><params><param><value><string>x</value>",
    "doctype": b"<?xml version='1.0'?><!DOCTYPE m [<!ENTITY e \"boom\">]>"
               b"<methodResponse><params><param><value><string>&e;</string></value></param></params>"
               b"</methodResponse>",
}


class Handler(SimpleXMLRPCRequestHandler):
    rpc_paths = ()  # any path reaches the methods

    def log_message(self, *args):
        pass

    def send_bytes(self, body, status=200, length=True):
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        path = self.path
        if path.startswith("/canned/"):
            self.read_body()
            return self.send_bytes(CANNED[path[len("/canned/"):]])
        if path == "/status500":
            self.read_body()
            return self.send_bytes(b"<?xml version='1.0'?><oops/>", status=500)
        if path == "/stall":
            self.read_body()
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.flush()
            time.sleep(60)
            return
        if path in ("/large", "/large-unsized"):
            self.read_body()
            self.close_connection = True
            return self.send_bytes(b"x" * 5000, length=(path == "/large"))
        if path == "/reset":
            self.read_body()
            self.close_connection = True
            raw = self.connection
            raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            raw.close()
            self.reset = True
            return
        if path == "/hold":
            self.read_body()
            held.set()
            # A client that gives up closes the connection: nothing to answer.
            readable, _, _ = select.select([self.connection], [], [], HOLD_SECONDS)
            if readable:
                self.close_connection = True
                return
            return self.send_bytes(xmlrpc.client.dumps(("held",), methodresponse=True).encode())
        if path == "/held":
            self.read_body()
            answer = "yes" if held.wait(HELD_WAIT_SECONDS) else "no"
            return self.send_bytes(xmlrpc.client.dumps((answer,), methodresponse=True).encode())
        if path == "/whoami":
            self.read_body()
            cert = self.connection.getpeercert()
            name = ""
            if cert:
                for rdn in cert.get("subject", ()):
                    for key, value in rdn:
                        if key == "commonName":
                            name = value
            return self.send_bytes(xmlrpc.client.dumps((name,), methodresponse=True).encode())
        return super().do_POST()

    reset = False

    def finish(self):
        if not self.reset:
            super().finish()

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)


class Server(CloseNotifyMixin, socketserver.ThreadingMixIn, SimpleXMLRPCServer):
    daemon_threads = True


def main():
    folder = tempfile.mkdtemp(prefix="rpcpeer-")
    try:
        # 127.0.0.1 as an IP address only, as a real certificate names it.
        make_certificates(folder, "Test peer CA", "Test", 2, "IP:127.0.0.1")
        server = Server(("127.0.0.1", 0), requestHandler=Handler, logRequests=False,
                        allow_none=False, use_builtin_types=True)
        server.register_function(lambda *params: list(params), "echo")
        server.register_function(lambda *params: params[0], "echo1")

        def fail(*params):
            raise xmlrpc.client.Fault(810, "Wrong session")

        server.register_function(fail, "fail")

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        context.load_verify_locations(os.path.join(folder, "ca.pem"))
        context.verify_mode = ssl.CERT_OPTIONAL
        server.socket = context.wrap_socket(server.socket, server_side=True)

        threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
        print("PORT %d" % server.server_address[1])
        print("CA " + os.path.join(folder, "ca.pem"))
        print("CLIENT " + os.path.join(folder, "client-full.pem"))
        print("READY", flush=True)

        done = threading.Event()
        threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
        done.wait(LIFETIME_SECONDS)
        server.shutdown()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
