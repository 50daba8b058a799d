"""The fake gateway: a WebSocket server on 127.0.0.1 that speaks the gateway's wire protocol.

Every incoming text is a header object followed by a body object. Handlers are registered per function
code ("_oprn"); a handler gets the `Call` and returns the reply body, or None to stay silent (a stall).
Tests can also push notifications, send garbage, stop answering pings, silence a connection, and end
connections every way a line can end: the gateway's close, a TLS close_notify, a cut connection.
"""
from __future__ import annotations

import asyncio
import json
import ssl
import threading
import time
from dataclasses import dataclass, field
from typing import Any, Callable, Optional

from websockets.asyncio.server import ServerConnection, serve
from websockets.frames import Opcode

PATH = "/TASP/XCPXWS"

_decoder = json.JSONDecoder()


def split_frame(text: str) -> tuple[Any, Any]:
    """Splits a method-call text into its header and body values."""
    header, end = _decoder.raw_decode(text)
    while end < len(text) and text[end].isspace():
        end += 1
    body, end = _decoder.raw_decode(text, end)
    if text[end:].strip():
        raise ValueError("text after the body")
    return header, body


def compact(value: Any) -> str:
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def ok_status() -> dict:
    t = time.gmtime()
    return {
        "date": time.strftime("%Y%m%d", t),
        "time": time.strftime("%H%M%S", t),
        "code": 0,
        "count": 0,
    }


@dataclass
class Call:
    header: dict
    body: Any
    raw: str
    connection: Any = field(repr=False, default=None)

    @property
    def oprn(self) -> str:
        return self.header.get("_oprn", "")

    @property
    def intf(self) -> Optional[str]:
        return self.header.get("_intf")

    @property
    def request_id(self) -> str:
        return self.header.get("_requestID", "")


Handler = Callable[[Call], Any]


class FakeGateway:
    def __init__(self, pki=None, host: str = "127.0.0.1") -> None:
        self.pki = pki
        self.host = host
        self.calls: list[Call] = []
        self.handlers: dict[str, Handler] = {}
        self.connections: set[ServerConnection] = set()
        self.connects = 0
        self.mute_pongs = False
        self._silenced: set[ServerConnection] = set()
        self._closing: set[asyncio.Task] = set()
        # Every ping and close frame received: (connection number from 1, monotonic time, opcode, payload).
        self.control_frames: list[tuple[int, float, Opcode, bytes]] = []
        self._cond = threading.Condition()
        self._loop: Optional[asyncio.AbstractEventLoop] = None
        self._server = None
        self._thread: Optional[threading.Thread] = None
        self.port = 0

    # -- life ---------------------------------------------------------------------------------------
    @property
    def url(self) -> str:
        if self.pki:
            return f"wss://localhost:{self.port}{PATH}"
        return f"ws://{self.host}:{self.port}{PATH}"

    def start(self) -> "FakeGateway":
        ready = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(ready,), daemon=True, name="fake-gateway")
        self._thread.start()
        if not ready.wait(10):
            raise RuntimeError("fake gateway did not start")
        return self

    def stop(self) -> None:
        if not self._loop:
            return
        fut = asyncio.run_coroutine_threadsafe(self._shutdown(), self._loop)
        fut.result(10)
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join(10)
        self._loop = None

    def __enter__(self) -> "FakeGateway":
        return self.start()

    def __exit__(self, *exc) -> None:
        self.stop()

    def _run(self, ready: threading.Event) -> None:
        self._loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self._loop)
        ssl_ctx = None
        if self.pki:
            ssl_ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ssl_ctx.load_cert_chain(self.pki.server_cert_path, self.pki.server_key_path)

        async def start_server():
            return await serve(self._serve, self.host, 0, ssl=ssl_ctx, ping_interval=None, max_size=2**24)

        self._server = self._loop.run_until_complete(start_server())
        self.port = self._server.sockets[0].getsockname()[1]
        ready.set()
        self._loop.run_forever()

    async def _shutdown(self) -> None:
        self._server.close()
        for c in list(self.connections):
            c.transport.abort()
        await self._server.wait_closed()

    # -- serving -------------------------------------------------------------------------------------
    async def _serve(self, conn: ServerConnection) -> None:
        self._install_frame_filters(conn)
        with self._cond:
            self.connections.add(conn)
            self.connects += 1
            self._install_frame_log(conn, self.connects)
            self._cond.notify_all()
        try:
            async for text in conn:
                if isinstance(text, bytes):
                    continue
                await self._on_text(conn, text)
        except Exception:
            pass
        finally:
            with self._cond:
                self.connections.discard(conn)
                self._silenced.discard(conn)
                self._cond.notify_all()

    def _install_frame_filters(self, conn: ServerConnection) -> None:
        protocol = conn.protocol
        send_frame, recv_frame = protocol.send_frame, protocol.recv_frame

        def filtered_send(frame):
            if frame.opcode is Opcode.PONG and (self.mute_pongs or conn in self._silenced):
                return
            send_frame(frame)

        def filtered_recv(frame):
            # A silenced connection never learns of the client's close: it neither answers it nor ends.
            if frame.opcode is Opcode.CLOSE and conn in self._silenced:
                return
            recv_frame(frame)

        protocol.send_frame = filtered_send
        protocol.recv_frame = filtered_recv

    def _install_frame_log(self, conn: ServerConnection, number: int) -> None:
        protocol = conn.protocol
        recv_frame = protocol.recv_frame

        def logged(frame):
            if frame.opcode in (Opcode.PING, Opcode.CLOSE):
                with self._cond:
                    self.control_frames.append((number, time.monotonic(), frame.opcode, bytes(frame.data)))
                    self._cond.notify_all()
            recv_frame(frame)

        protocol.recv_frame = logged

    async def _on_text(self, conn: ServerConnection, text: str) -> None:
        try:
            header, body = split_frame(text)
        except ValueError:
            header, body = {}, None
        call = Call(header if isinstance(header, dict) else {}, body, text, conn)
        with self._cond:
            self.calls.append(call)
            self._cond.notify_all()
        handler = self.handlers.get(call.oprn, self.default_handler)
        reply = handler(call)
        if asyncio.iscoroutine(reply):
            reply = await reply
        if reply is not None:
            await conn.send(self.reply_text(call, reply))

    @staticmethod
    def default_handler(call: Call) -> Any:
        return {"TAStatus": ok_status()}

    @staticmethod
    def reply_text(call: Call, body: Any, **header: Any) -> str:
        h = {"_oprn": call.oprn, "_requestID": call.request_id, "Z": 0, "_code": 0}
        h.update(header)
        return compact(h) + (body if isinstance(body, str) else compact(body))

    # -- scripting from tests (any thread) ------------------------------------------------------------
    def on(self, oprn: str, handler: Handler) -> None:
        self.handlers[oprn] = handler

    def wait_for_call(self, oprn: Optional[str] = None, timeout: float = 10, count: int = 1) -> Call:
        """Waits until `count` calls (of `oprn`, when given) have arrived; returns the last of them."""
        def matching():
            return [c for c in self.calls if oprn is None or c.oprn == oprn]

        with self._cond:
            if not self._cond.wait_for(lambda: len(matching()) >= count, timeout):
                raise TimeoutError(f"no call {oprn!r} within {timeout}s; got {[c.oprn for c in self.calls]}")
            return matching()[count - 1]

    def wait_for_control_frame(self, number: int, opcode: Opcode, timeout: float = 10) -> float:
        """Waits for a ping or close frame on the `number`-th connection; returns when it came."""
        def seen():
            return [t for n, t, op, _ in self.control_frames if n == number and op == opcode]

        with self._cond:
            if not self._cond.wait_for(seen, timeout):
                raise TimeoutError(f"no {opcode.name} on connection {number} within {timeout}s")
            return seen()[0]

    def wait_for_connections(self, n: int, timeout: float = 10) -> None:
        with self._cond:
            if not self._cond.wait_for(lambda: len(self.connections) == n, timeout):
                raise TimeoutError(f"expected {n} connections, have {len(self.connections)}")

    def _submit(self, coro) -> Any:
        return asyncio.run_coroutine_threadsafe(coro, self._loop).result(10)

    def send_text(self, text: str, conn: Optional[ServerConnection] = None) -> None:
        self.send_texts([text], conn)

    def send_texts(self, texts: list, conn: Optional[ServerConnection] = None) -> None:
        """Sends the texts back to back; returns once all are written."""
        async def go():
            for c in [conn] if conn else list(self.connections):
                for text in texts:
                    await c.send(text)

        self._submit(go())

    def reply(self, call: Call, body: Any, **header: Any) -> None:
        """Answers a call later (for calls whose handler stalled)."""
        self.send_text(self.reply_text(call, body, **header), call.connection)

    @staticmethod
    def push_text(topic_code: str, body: Any, prefix: str = "TASP") -> str:
        """A push as the gateway writes it; a handler can send it on its call's connection."""
        header = {"_c": "1", "_t": f"{prefix}.{topic_code}", "U": "1"}
        return compact(header) + compact(body)

    def push(self, topic_code: str, body: Any, prefix: str = "TASP") -> None:
        self.send_text(self.push_text(topic_code, body, prefix))

    def drop(self) -> None:
        """Cuts every connection without a closing handshake."""
        async def go():
            for c in list(self.connections):
                c.transport.abort()

        self._submit(go())

    def silence(self) -> None:
        """The connections open now answer neither a ping nor the client's close, and stay open until
        the client cuts them; texts are still answered. Later connections are not silenced."""
        with self._cond:
            self._silenced.update(self.connections)

    def close_lines(self, code: int = 1000) -> None:
        """Starts the gateway's closing handshake on every connection; returns without waiting for the
        client's answer."""
        async def go():
            for c in list(self.connections):
                task = asyncio.create_task(c.close(code))
                self._closing.add(task)  # the loop keeps only a weak reference
                task.add_done_callback(self._closing.discard)

        self._submit(go())

    def end_tls(self) -> None:
        """Ends the TLS stream of every connection with its close_notify, without a WebSocket close."""
        async def go():
            for c in list(self.connections):
                c.transport.close()

        self._submit(go())
