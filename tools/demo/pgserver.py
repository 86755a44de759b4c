#!/usr/bin/env python3
"""A PostgreSQL server of its own for the tests and the team demo: a new
cluster in a folder, listening on 127.0.0.1 only, with a superuser whose
password the caller gives. Debian's postgresql-15 server programs; Python's
standard library only.

    pgserver.py --dir DIR [--port N] --superuser NAME --password-file FILE
                [--stop-on-stdin-eof] [--keep]

PostgreSQL refuses to run as root: started as root, the cluster belongs to
the system user "postgres" (which Debian's server package makes) and the
server runs as that user. Prints

    PORT <port>
    READY

once the server takes connections. With --stop-on-stdin-eof it runs until
its standard input ends, and meanwhile takes commands as files in
DIR/control (where a test under Wine can write them too): a file "stop"
stops the server (as a database that goes away does), "start" starts it
again on the same port; each is removed and answered by a file
"done-stop" or "done-start". Without --keep the folder is removed at the
end.
"""

import argparse
import os
import pwd
import shutil
import socket
import subprocess
import sys
import threading
import time

BIN = "/usr/lib/postgresql/15/bin"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cluster:
    def __init__(self, folder, port, superuser, password_file):
        self.folder = os.path.abspath(folder)
        self.data = os.path.join(self.folder, "data")
        self.sockets = os.path.join(self.folder, "sockets")
        self.log = os.path.join(self.folder, "server.log")
        self.port = port
        self.superuser = superuser
        self.password_file = password_file
        self.as_user = None
        if os.geteuid() == 0:
            self.as_user = pwd.getpwnam("postgres")

    def run(self, *args, **kwargs):
        def drop_root():
            if self.as_user:
                os.setgid(self.as_user.pw_gid)
                os.setgroups([])
                os.setuid(self.as_user.pw_uid)
        return subprocess.run(list(args), preexec_fn=drop_root, check=True, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kwargs)

    def own(self, path):
        if self.as_user:
            os.chown(path, self.as_user.pw_uid, self.as_user.pw_gid)

    def create(self):
        os.makedirs(self.sockets, exist_ok=True)
        for path in (self.folder, self.sockets):
            self.own(path)
        # initdb reads the password from a file the server's user can read.
        password = os.path.join(self.folder, "superuser.pw")
        shutil.copyfile(self.password_file, password)
        os.chmod(password, 0o600)
        self.own(password)
        try:
            self.run(os.path.join(BIN, "initdb"), "-D", self.data, "-U", self.superuser, "--pwfile", password,
                     "--auth-local=scram-sha-256", "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C")
        finally:
            os.remove(password)
        with open(os.path.join(self.data, "postgresql.conf"), "a") as conf:
            conf.write("listen_addresses = '127.0.0.1'\n")
            conf.write("port = %d\n" % self.port)
            conf.write("unix_socket_directories = '%s'\n" % self.sockets)
            conf.write("max_connections = 100\n")
            conf.write("fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n")

    def start(self):
        self.run(os.path.join(BIN, "pg_ctl"), "-D", self.data, "-l", self.log, "-w", "-t", "60", "start")
        # pg_ctl -w waits for the socket; a first connection confirms it.
        for _ in range(100):
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("the PostgreSQL server did not start (see %s)" % self.log)

    def stop(self):
        try:
            self.run(os.path.join(BIN, "pg_ctl"), "-D", self.data, "-m", "fast", "-w", "stop")
        except subprocess.CalledProcessError:
            pass  # not running


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--superuser", default="tavlora_admin")
    parser.add_argument("--password-file", required=True)
    parser.add_argument("--stop-on-stdin-eof", action="store_true")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()

    cluster = Cluster(args.dir, args.port or free_port(), args.superuser, args.password_file)
    try:
        if not os.path.isdir(cluster.data):
            cluster.create()
        cluster.start()
    except subprocess.CalledProcessError as e:
        sys.stderr.write(e.stderr.decode(errors="replace"))
        cluster.stop()
        return 1
    control = os.path.join(cluster.folder, "control")
    os.makedirs(control, exist_ok=True)
    print("PORT %d" % cluster.port)
    print("READY", flush=True)
    if not args.stop_on_stdin_eof:
        return 0
    ended = threading.Event()

    def read_to_the_end():
        for _ in sys.stdin:
            pass
        ended.set()

    threading.Thread(target=read_to_the_end, daemon=True).start()
    try:
        while not ended.wait(0.1):
            for command, act in (("stop", cluster.stop), ("start", cluster.start)):
                path = os.path.join(control, command)
                if os.path.exists(path):
                    os.remove(path)
                    act()
                    open(os.path.join(control, "done-" + command), "w").close()
    finally:
        cluster.stop()
        if not args.keep:
            shutil.rmtree(cluster.folder, ignore_errors=True)
    return 0

if __name__ == "__main__":
    sys.exit(main())
