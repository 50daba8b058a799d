"""A gateway in a process of its own that writes pre-encoded frames straight to its socket, for what the
asyncio gateway cannot do: flood pushes as fast as the socket takes them, or answer nothing at all.

It answers the handshake and the logins (with the product lists read after them), then, by its mode:
- "flood": once the call named `trigger` arrives it writes push frames for `seconds` (at most `pushes`
  of them), reading nothing meanwhile, so pings go unanswered; then it answers that call and, from
  there on, pings and the close like any gateway.
- "silent": on the ping marked "stop" it writes `pushes` pushes, and answers nothing else, neither that
  ping nor the close, until the client cuts the connection.
- "answer": it answers every call at once, every ping, and the close with its own, as a sound gateway does.
- "late": like "answer", but it holds its answer to every other call until the ping marked "stop", and
  writes them just before that ping's pong; or until the test releases them (`RawGateway.release()`),
  on every connection at once.
- "deaf": at the first call after the logins it stops reading for good, and keeps the connection open until
  the client cuts it ("deaf"); its small receive buffer and segments let the client's buffers fill soon.
In every mode it reports each close frame it receives.
With `stall_from` given, `stalls` connections from that one on (counted from 0) are accepted and never get
their upgrade answered, until the client cuts them ("stalled", then "stall_ended" with what the client
wrote after its request, then "gone"); the others are served.

It prints one JSON line per event on standard output, times in `time.monotonic()` (one clock for every
process of the machine; a stop and a close are stamped when the kernel received them), and ends when
standard input closes or after `lifetime` seconds.
"""
from __future__ import annotations

import base64
import hashlib
import json
import os
import select
import socket
import struct
import subprocess
import sys
import threading
import time
from typing import Any, Iterator, Optional

if __package__ in (None, ""):
    sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..")))

from fake_gateway import login as gl  # noqa: E402
from fake_gateway import stock as gs  # noqa: E402
from fake_gateway.server import PATH, Call, FakeGateway, split_frame  # noqa: E402

TEXT, CLOSE, PING, PONG = 0x1, 0x8, 0x9, 0xA
STOP_MARKER = b"stop"
PERSONAL_ID = "A123456789"
ACCOUNT = "1234567"
_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)  # Linux's value; the socket module may not name it


def frame(opcode: int, payload: bytes) -> bytes:
    """A final, unmasked frame, as a server writes it."""
    n = len(payload)
    if n < 126:
        head = struct.pack("!BB", 0x80 | opcode, n)
    elif n < 1 << 16:
        head = struct.pack("!BBH", 0x80 | opcode, 126, n)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 127, n)
    return head + payload


def fill_pushes(n: int) -> bytes:
    """`n` stock fill pushes back to back, numbered f0 … f{n-1}."""
    header = gs.compact({"_c": "1", "_t": "TASP.XBFTXFIL", "U": "1"})
    return b"".join(frame(TEXT, (header + gs.compact(gs.fill_row(fxse=f"f{i}"))).encode()) for i in range(n))


_report_lock = threading.Lock()


def report(event: str, **values: Any) -> None:
    with _report_lock:  # one whole line at a time, whichever connection reports
        sys.stdout.write(json.dumps({"event": event, **values}) + "\n")
        sys.stdout.flush()


class Line:
    """One client connection: the handshake, then its masked frames in turn."""

    def __init__(self, sock: socket.socket) -> None:
        self.sock = sock
        self.buf = b""
        self.held: list[bytes] = []  # answers that wait for the ping marked "stop", or a release
        self._send_lock = threading.Lock()  # a release writes from another thread
        # The kernel stamps each read's bytes as they arrive: what the client did is timed by that, not by
        # when this process got a core to read it.
        sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        self.arrived = time.monotonic()  # of the bytes read last, and so of the last frame they complete

    def _fill(self) -> bool:
        chunk, ancillary, _, _ = self.sock.recvmsg(65536, socket.CMSG_SPACE(16))
        self.arrived = time.monotonic()
        for level, kind, data in ancillary:
            if (level, kind) == (socket.SOL_SOCKET, SO_TIMESTAMPNS) and len(data) >= 16:
                seconds, nanoseconds = struct.unpack("qq", data[:16])
                # The stamp is on the wall clock: its age carries it over to the monotonic one.
                self.arrived -= time.time() - (seconds + nanoseconds / 1e9)
        self.buf += chunk
        return bool(chunk)

    def _take(self, n: int) -> Optional[bytes]:
        while len(self.buf) < n:
            if not self._fill():
                return None
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def handshake(self) -> bool:
        while b"\r\n\r\n" not in self.buf:
            if not self._fill():
                return False
        head, self.buf = self.buf.split(b"\r\n\r\n", 1)
        key = next((line.split(b":", 1)[1].strip() for line in head.split(b"\r\n")[1:]
                    if line.split(b":", 1)[0].strip().lower() == b"sec-websocket-key"), b"")
        accept = base64.b64encode(hashlib.sha1(key + _GUID).digest())
        self.sock.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
        return True

    def frames(self) -> Iterator[tuple[int, bytes]]:
        """(opcode, payload) of each client frame, until the connection ends; fragments are joined."""
        message, first = b"", 0
        while True:
            head = self._take(2)
            if head is None:
                return
            fin, opcode, n = head[0] & 0x80, head[0] & 0x0F, head[1] & 0x7F
            if n >= 126:
                size = self._take(2 if n == 126 else 8)
                if size is None:
                    return
                n = int.from_bytes(size, "big")
            mask = self._take(4) if head[1] & 0x80 else b"\0\0\0\0"
            data = None if mask is None else self._take(n)
            if data is None:
                return
            payload = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
            if opcode >= 0x8:
                yield opcode, payload
                continue
            message, first = message + payload, first or opcode
            if fin:
                yield first, message
                message, first = b"", 0

    def send(self, data: bytes) -> None:
        with self._send_lock:
            self.sock.sendall(data)

    def hold(self, text: bytes) -> None:
        with self._send_lock:
            self.held.append(text)

    def release_held(self) -> int:
        """Writes the answers held until now; how many."""
        with self._send_lock:
            held, self.held = self.held, []
            self.sock.sendall(b"".join(frame(TEXT, text) for text in held))
        return len(held)


class Gateway:
    def __init__(self, mode: str, trigger: str = "", seconds: float = 0, pushes: int = 0,
                 stall_from: Optional[int] = None, stalls: int = 1) -> None:
        self.mode, self.trigger, self.seconds, self.pushes = mode, trigger, seconds, pushes
        self.stalled = range(stall_from, stall_from + stalls) if stall_from is not None else range(0)
        self._accepted = 0
        self._accepted_lock = threading.Lock()
        self.login = gl.MfaLogin(first=gl.login_body(PERSONAL_ID),
                                 second=gl.login_body(PERSONAL_ID, [gl.account_row(6460, ACCOUNT)]))
        self.symbols = gl.SymbolLists()
        self.lines: list[Line] = []
        self._lines_lock = threading.Lock()

    def serve(self, sock: socket.socket) -> None:
        report("connected")
        with self._accepted_lock:
            number, self._accepted = self._accepted, self._accepted + 1
        line = Line(sock)
        with self._lines_lock:
            self.lines.append(line)
        try:
            if number in self.stalled:
                report("stalled")
                try:
                    while line._fill():
                        pass
                except OSError:
                    pass
                # Anything the client wrote behind its upgrade request (a close frame would be such).
                rest = line.buf.partition(b"\r\n\r\n")[2]
                report("stall_ended", at=time.monotonic(), written_after_request=len(rest))
            elif line.handshake():
                self._serve_frames(line)
        except OSError:
            pass
        finally:
            sock.close()
            report("gone", at=time.monotonic())

    def _serve_frames(self, line: Line) -> None:
        for opcode, payload in line.frames():
            if opcode == TEXT:
                self._on_text(line, payload.decode("utf-8", "replace"))
            elif opcode == PING and self.mode in ("flood", "answer", "late"):
                if payload == STOP_MARKER and self.mode != "flood":
                    report("stop", at=line.arrived, pushes=0, held=line.release_held())
                line.send(frame(PONG, payload))
            elif opcode == PING and payload == STOP_MARKER:
                line.send(fill_pushes(self.pushes))
                report("stop", at=line.arrived, pushes=self.pushes)
            elif opcode == CLOSE:
                report("close", at=line.arrived)
                if self.mode in ("flood", "answer", "late"):
                    line.send(frame(CLOSE, payload))
                    return

    def _on_text(self, line: Line, text: str) -> None:
        try:
            header, body = split_frame(text)
        except ValueError:
            return
        call = Call(header if isinstance(header, dict) else {}, body, text)
        if call.oprn == gl.MFA:
            reply = self.login(call)
        elif call.oprn == gl.FUTOPT_ITEMS:
            reply = self.symbols(call)
        elif self.mode == "flood" and call.oprn == self.trigger:
            self._flood(line)
            reply = FakeGateway.default_handler(call)  # ends the wait even if nothing else did
        elif self.mode == "answer":
            reply = FakeGateway.default_handler(call)
        elif self.mode == "late":
            line.hold(FakeGateway.reply_text(call, FakeGateway.default_handler(call)).encode())
            report("held", at=time.monotonic())
            return
        elif self.mode == "deaf":
            report("deaf", at=time.monotonic())
            threading.Event().wait()  # the client's cut ends this process's wait, not this line's
            return
        else:
            return
        line.send(frame(TEXT, FakeGateway.reply_text(call, reply).encode()))

    def release(self) -> int:
        """Writes every connection's held answers; how many in all."""
        with self._lines_lock:
            lines = list(self.lines)
        released = 0
        for line in lines:
            try:
                released += line.release_held()
            except OSError:
                pass
        return released

    def _flood(self, line: Line) -> None:
        block_pushes = 100
        block = fill_pushes(block_pushes)
        sent, why = 0, "time"
        start = time.monotonic()
        report("flood", at=start)
        # A client that stops reading altogether ends the flood, and the connection, after this long.
        line.sock.settimeout(10)
        try:
            while time.monotonic() < start + self.seconds:
                if sent >= self.pushes:
                    why = "count"
                    break
                line.send(block)
                sent += block_pushes
        except OSError:
            why = "peer gone"
        report("flood_end", at=time.monotonic(), pushes=sent, why=why)
        if why == "peer gone":
            raise OSError(why)
        line.sock.settimeout(None)


def main() -> None:
    options = json.loads(sys.argv[1])
    lifetime = options.pop("lifetime", 120)
    gateway = Gateway(**options)
    listener = socket.socket()
    if gateway.mode == "deaf":
        # Announced to the client in the handshake: its send buffer sizes itself on these.
        listener.setsockopt(socket.IPPROTO_TCP, socket.TCP_MAXSEG, 536)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    listener.bind(("127.0.0.1", 0))
    listener.listen()
    report("listening", url=f"ws://127.0.0.1:{listener.getsockname()[1]}{PATH}")

    def accept() -> None:
        while True:
            sock, _ = listener.accept()
            threading.Thread(target=gateway.serve, args=(sock,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    # Standard input carries the test's commands, one a line; its end ends this process.
    deadline = time.monotonic() + lifetime
    pending = b""
    while select.select([sys.stdin], [], [], max(0.0, deadline - time.monotonic()))[0]:
        chunk = os.read(sys.stdin.fileno(), 4096)
        if not chunk:
            break
        *commands, pending = (pending + chunk).split(b"\n")
        for command in commands:
            if command.strip() == b"release":
                report("released", at=time.monotonic(), held=gateway.release())


class RawGateway:
    """The process, seen from a test: start it, read its events with deadlines, end it."""

    def __init__(self, log_path: str, **options: Any) -> None:
        self._log = open(log_path, "w")
        env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
        self.proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), json.dumps(options)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self._log, env=env,
                                     text=True)
        self.events: list[dict] = []
        self._exited = False
        self._cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        self.url = self.wait_for("listening", timeout=30)["url"]

    def _read(self) -> None:
        for text in self.proc.stdout:
            with self._cond:
                self.events.append(json.loads(text))
                self._cond.notify_all()
        with self._cond:
            self._exited = True
            self._cond.notify_all()

    def wait_for(self, event: str, timeout: float = 10, count: int = 1) -> dict:
        """The `count`-th event named `event`, once it has come."""
        def seen():
            return [e for e in self.events if e["event"] == event]

        with self._cond:
            self._cond.wait_for(lambda: len(seen()) >= count or self._exited, timeout)
            if len(seen()) < count:
                raise TimeoutError(f"no {event!r} from the raw gateway within {timeout}s "
                                   f"(exited: {self._exited}); got {self.events}")
            return seen()[count - 1]

    def release(self) -> None:
        """Has the gateway write every answer it holds ("late"); reported as "released"."""
        self.proc.stdin.write("release\n")
        self.proc.stdin.flush()

    def close(self) -> None:
        self.proc.stdin.close()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(10)
        self._log.close()

    def __enter__(self) -> "RawGateway":
        return self

    def __exit__(self, *exc) -> None:
        self.close()


if __name__ == "__main__":
    main()
