#!/usr/bin/env python3
"""Reference update server for TAVRO.

Serves the two services of the update protocol on loopback:

  POST /ipc/WebServlet           "10" probe, "21" newest version and notes
  POST /ipc/FileDownloadServlet  "33" software package, "35" data file

Releases live in a folder with one sub-folder per version (named like "V2.6"),
each holding the package (*.zip) and optionally notes.txt. The newest version
is chosen by comparing the version numbers part by part (V2.10 > V2.5).

The first line on standard output is the port the server listens on. Each
request body is logged, one JSON line per request, to --log (and to stderr).

Fault options let tests see how the client copes with a bad server.

--spawner (alone) is a warm start for test suites that start many servers:
the process imports everything once, then reads one request per line on
standard input, each a JSON array of the options above. For each a forked
server parses them as a normal start does, binds, and writes one line
"<pid> <port>" to standard output, then serves; the fork is made ahead of
the request, so the server is there waiting for its options when asked. A
request that cannot be parsed, or a server that cannot start, is answered
"error <reason>" and the spawner goes on. The spawner ends when its
standard input closes; its servers are ended by whoever asked for them, and
at the latest when the spawner is gone.
"""

import argparse
import contextlib
import json
import os
import re
import signal
import socketserver
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

WEB_PATH = "/ipc/WebServlet"
FILE_PATH = "/ipc/FileDownloadServlet"

FAULTS = ("none", "refuse", "http-error", "hang", "garbage", "html", "stall", "no-size", "endless")

# Downloads go out in pieces of this size (unless --piece-size says
# otherwise), so the client sees progress.
PIECE = 16384

# An endless answer goes out at full speed up to here, far past the few
# megabytes any client limit allows, then one piece every 10 ms.
ENDLESS_FAST = 8 * 1024 * 1024


def version_key(text):
    """Numbers of a version text, compared part by part; letters are ignored."""
    return [int(n) for n in re.findall(r"\d+", text)]


def newest_release(folder):
    if not folder or not os.path.isdir(folder):
        return None
    versions = [d for d in os.listdir(folder)
                if os.path.isdir(os.path.join(folder, d)) and version_key(d)]
    if not versions:
        return None
    return max(versions, key=version_key)


def release_package(folder, version):
    path = os.path.join(folder, version)
    zips = sorted(f for f in os.listdir(path) if f.endswith(".zip"))
    return os.path.join(path, zips[0]) if zips else None


def release_notes(folder, version):
    path = os.path.join(folder, version, "notes.txt")
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


class Handler(BaseHTTPRequestHandler):
    server_version = "TavroUpdateServer/1.0"

    def log_message(self, fmt, *args):  # keep stderr for request logs only
        pass

    # -- helpers ---------------------------------------------------------
    def options(self):
        return self.server.options

    def record(self, body):
        entry = {"path": self.path, "body": body.decode("utf-8", "replace")}
        line = json.dumps(entry, sort_keys=True)
        with self.server.log_lock:
            print(line, file=sys.stderr, flush=True)
            if self.options().log:
                with open(self.options().log, "a", encoding="utf-8") as f:
                    f.write(line + "\n")

    def fault_applies(self, cmd):
        opts = self.options()
        if opts.fault == "none":
            return False
        return not opts.fault_cmd or cmd in opts.fault_cmd

    def sleep_forever(self):
        # Until the test ends the server; the thread is a daemon.
        while True:
            time.sleep(3600)

    def send_json(self, obj, status=200):
        data = json.dumps(obj, indent=4, sort_keys=True).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def reply_message(self, request, cmd, pairs):
        items = []
        if pairs:
            items.append({"len": "%x" % len(pairs),
                          "oidData": [{"oid": o, "value": v} for o, v in pairs]})
        self.send_json({"cmd": cmd, "result": "0", "user": request.get("user", ""),
                        "len": str(len(items)), "data": items})

    def file_pieces(self, path):
        # Read as it is sent, so a large file never sits in memory.
        with open(path, "rb") as f:
            while True:
                piece = f.read(self.options().piece_size)
                if not piece:
                    return
                yield piece

    def generated_pieces(self, size):
        """size bytes of a fixed pattern; endless when size is None.

        An endless body slows down after ENDLESS_FAST bytes: a client that has
        stopped listening without closing would otherwise keep both sides
        busy at full speed until the server ends."""
        piece_size = self.options().piece_size
        block = bytes((i * 131 + (i >> 8)) & 0xFF for i in range(piece_size))
        sent = 0
        while size is None or sent < size:
            n = piece_size if size is None else min(piece_size, size - sent)
            yield block[:n]
            sent += n
            if size is None and sent > ENDLESS_FAST:
                time.sleep(0.01)

    def send_file(self, path, cmd):
        opts = self.options()
        endless = self.fault_applies(cmd) and opts.fault == "endless"
        if endless or opts.body_size is not None:
            size = None if endless else opts.body_size
            pieces = self.generated_pieces(size)
            default_name = "generated.bin"
        else:
            size = os.path.getsize(path)
            pieces = self.file_pieces(path)
            default_name = os.path.basename(path)
        name = opts.filename or default_name
        disposition = opts.disposition or 'attachment; filename="%s"' % name
        no_size = size is None or (self.fault_applies(cmd) and opts.fault == "no-size")
        stall = self.fault_applies(cmd) and opts.fault == "stall"
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", disposition)
        if not no_size:
            self.send_header("Content-Length", str(size))
        self.end_headers()
        # Where the body stops coming: half of it for a stall, or the test's
        # own point. The connection stays open, so only the client can end it.
        hold = size // 2 if stall else opts.hold_after
        sent = 0
        for piece in pieces:
            if hold is not None and sent + len(piece) > hold:
                self.wfile.write(piece[: max(0, hold - sent)])
                self.wfile.flush()
                self.sleep_forever()
            self.wfile.write(piece)
            self.wfile.flush()
            sent += len(piece)
            if opts.chunk_delay:
                time.sleep(opts.chunk_delay)

    # -- the request -----------------------------------------------------
    def do_GET(self):
        self.send_error(405)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        try:
            request = json.loads(body.decode("utf-8"))
            if not isinstance(request, dict):
                raise ValueError("not an object")
        except (ValueError, UnicodeDecodeError):
            request = None
        cmd = request.get("cmd", "") if request else ""

        opts = self.options()
        if self.fault_applies(cmd):
            if opts.fault == "refuse":
                self.close_connection = True
                self.connection.close()
                return
            if opts.fault == "hang":
                self.sleep_forever()
            if opts.fault == "http-error":
                self.send_error(opts.status)
                return
            if opts.fault == "endless" and self.path == WEB_PATH:
                # An answer to a message that never ends.
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.end_headers()
                for piece in self.generated_pieces(None):
                    self.wfile.write(piece)
                    self.wfile.flush()
                return
            if opts.fault in ("garbage", "html"):
                if opts.fault == "garbage":
                    data, kind = b'{"cmd": "21", "data": [ {"len": ', "application/json"
                else:
                    # What a captive portal or a proxy's login page answers.
                    data, kind = b"<html><body>Please sign in</body></html>\n", "text/html"
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
                return

        if request is None:
            self.send_error(400, "body is not a JSON object")
            return

        if self.path == WEB_PATH:
            if cmd == "10":
                self.reply_message(request, cmd, [])
            elif cmd == "21":
                version = newest_release(opts.releases)
                if version is None:
                    self.reply_message(request, cmd, [])
                else:
                    self.reply_message(request, cmd, [("1004", version),
                                                      ("1006", release_notes(opts.releases, version))])
            else:
                self.send_json({"cmd": cmd, "result": "1", "user": "", "len": "0", "data": []})
        elif self.path == FILE_PATH:
            if cmd == "33":
                if opts.body_size is not None or (self.fault_applies(cmd) and opts.fault == "endless"):
                    self.send_file(None, cmd)
                    return
                version = newest_release(opts.releases)
                package = release_package(opts.releases, version) if version else None
                if not package:
                    self.send_error(404, "no package")
                    return
                self.send_file(package, cmd)
            elif cmd == "35":
                if opts.body_size is not None or (self.fault_applies(cmd) and opts.fault == "endless"):
                    self.send_file(None, cmd)
                    return
                if not opts.data or not os.path.isfile(opts.data):
                    self.send_error(404, "no data file")
                    return
                self.send_file(opts.data, cmd)
            else:
                self.send_error(400, "unknown command")
        else:
            self.send_error(404)


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def server_bind(self):
        # HTTPServer's own looks up the full name of the host here: a name
        # lookup on every start, for a name nothing of this server uses.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def handle_error(self, request, client_address):
        # A client that gave up (or a connection the fault closed) is normal here.
        pass


def positive_int(text):
    value = int(text)
    if value <= 0:
        raise argparse.ArgumentTypeError("%s is not a positive number" % text)
    return value


def make_parser():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bind", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=0, help="port; 0 picks a free one (default)")
    parser.add_argument("--releases", help="folder with one sub-folder per version")
    parser.add_argument("--data", help="the data file answered to command 35")
    parser.add_argument("--log", help="file that receives one JSON line per request")
    parser.add_argument("--filename", help="file name sent in Content-Disposition instead of the real one")
    parser.add_argument("--disposition", help="whole Content-Disposition value, sent verbatim")
    parser.add_argument("--fault", choices=FAULTS, default="none",
                        help="refuse: close without answering; http-error: answer --status; "
                             "hang: never answer; garbage: broken JSON; html: a web page instead "
                             "of JSON; stall: half a download, then nothing; no-size: downloads "
                             "without Content-Length; endless: a download or answer that never ends")
    parser.add_argument("--fault-cmd", action="append", default=[],
                        help="only these commands get the fault (repeatable; default all)")
    parser.add_argument("--status", type=int, default=500, help="status of --fault http-error")
    parser.add_argument("--body-size", type=int,
                        help="downloads are this many generated bytes (announced in "
                             "Content-Length) instead of the package or data file")
    parser.add_argument("--chunk-delay", type=float, default=0.0,
                        help="seconds between the pieces of a download")
    parser.add_argument("--piece-size", type=positive_int, default=PIECE,
                        help="bytes in a piece of a download (default %d)" % PIECE)
    parser.add_argument("--hold-after", type=int,
                        help="a download sends this many bytes of its body, then nothing more "
                             "until the client goes")
    parser.add_argument("--spawner", action="store_true",
                        help="warm start for test suites: fork one server per line of options "
                             "read on standard input (see above)")
    return parser


def make_server(opts):
    server = Server((opts.bind, opts.port), Handler)
    server.options = opts
    server.log_lock = threading.Lock()
    return server


def serve(server):
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


def parent_death_signal():
    """A function that asks the kernel to kill the calling process once its
    parent is gone, or None where there is no such thing.

    Tests kill the servers they started, but a test that crashes or is
    killed by its timeout cannot: its spawner then sees its standard input
    close and ends, and this takes its servers along with it. The library is
    loaded once, by the spawner, so that a server's start stays cheap."""
    try:
        import ctypes
        libc = ctypes.CDLL(None, use_errno=True)
        prctl = libc.prctl
    except (ImportError, OSError, AttributeError):
        return None
    PR_SET_PDEATHSIG = 1
    return lambda: prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def answer(line):
    # One write of a short line: what several servers write never interleaves.
    os.write(1, (line.replace("\n", " ") + "\n").encode("utf-8"))


def spawned_server(parser, spawner_pid, args):
    """The forked child: parse, bind, announce "<pid> <port>", serve."""
    signal.signal(signal.SIGCHLD, signal.SIG_DFL)
    if os.getppid() != spawner_pid:  # the spawner ended before prctl took hold
        os._exit(0)
    # Neither the spawner's requests nor its answers are this server's to
    # hold: the spawner must see its input close, and whoever reads its
    # answers must see them end, whatever servers are still running.
    devnull = os.open(os.devnull, os.O_RDWR)
    os.dup2(devnull, 0)
    try:
        # argparse prints --help and its complaints; stdout carries answers only.
        with contextlib.redirect_stdout(sys.stderr):
            opts = parser.parse_args(args)
        if opts.spawner:
            raise ValueError("--spawner is not a server option")
        server = make_server(opts)
    except SystemExit as e:
        answer("error options refused (%s)" % e.code)
        os._exit(2)
    except Exception as e:  # noqa: BLE001 - every failure must reach the client
        answer("error %s" % e)
        os._exit(1)
    answer("%d %d" % (os.getpid(), server.server_address[1]))
    os.dup2(devnull, 1)
    os.close(devnull)
    serve(server)
    os._exit(0)


def standby_server(parser, spawner_pid, end_with_parent, requests):
    """A forked child that waits on its pipe for the options of the next
    start, then serves as spawned_server does. It ends without a word when
    the pipe closes unused, as it does when the spawner ends."""
    if end_with_parent:
        end_with_parent()
    # While it waits, too, the spawner's input is not its to hold.
    devnull = os.open(os.devnull, os.O_RDONLY)
    os.dup2(devnull, 0)
    os.close(devnull)
    # The first parse in a fresh fork writes to (and so copies) much of the
    # parser's memory; one done while waiting leaves the start the cheap one.
    with contextlib.redirect_stdout(sys.stderr):
        parser.parse_args([])
    pieces = []
    while True:
        piece = os.read(requests, 65536)
        if not piece:
            break
        pieces.append(piece)
    if not pieces:
        os._exit(0)
    spawned_server(parser, spawner_pid, json.loads(b"".join(pieces).decode("utf-8")))


def run_spawner(parser):
    # Servers end by SIGKILL from the tests; nobody here waits for them.
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    end_with_parent = parent_death_signal()
    me = os.getpid()

    def fork_standby():
        """The next server, forked before it is asked for: a fork of this
        process is the larger part of a start, and here it happens while the
        test runs. Returns the write end of the pipe it waits on."""
        r, w = os.pipe()
        try:
            pid = os.fork()
        except OSError:
            os.close(r)
            os.close(w)
            raise
        if pid == 0:
            try:
                os.close(w)
                standby_server(parser, me, end_with_parent, r)
            finally:
                os._exit(1)  # never back into the spawner's loop
        os.close(r)
        return w

    waiting = None
    try:
        waiting = fork_standby()
    except OSError:
        pass  # tried again on the first request
    for raw in sys.stdin.buffer:
        try:
            args = json.loads(raw.decode("utf-8"))
            if not isinstance(args, list) or not all(isinstance(a, str) for a in args):
                raise ValueError("not a JSON array of strings")
        except ValueError as e:
            answer("error bad request: %s" % e)
            continue
        try:
            if waiting is None:
                waiting = fork_standby()
            request = memoryview(json.dumps(args).encode("utf-8"))
            while request:
                request = request[os.write(waiting, request):]
        except OSError as e:
            answer("error no server to start: %s" % e)
        finally:
            if waiting is not None:
                os.close(waiting)
            waiting = None
        try:
            waiting = fork_standby()
        except OSError:
            pass
    if waiting is not None:
        os.close(waiting)
    return 0


def main():
    parser = make_parser()
    opts = parser.parse_args()
    if opts.spawner:
        if len(sys.argv) > 2:
            parser.error("--spawner takes no other options")
        return run_spawner(parser)

    server = make_server(opts)
    print(server.server_address[1], flush=True)
    serve(server)
    return 0


if __name__ == "__main__":
    sys.exit(main())
