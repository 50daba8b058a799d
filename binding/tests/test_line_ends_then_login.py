"""However a line ends, a later login's events and pushes reach their callables: each way a line ends,
a new login soon or well after the logout, with the callback thread idle or busy in a callable when the
line ends."""
import contextlib
import threading
import time
from dataclasses import dataclass
from typing import Callable, Optional

import pytest

import _vorel_qon as m
from fake_gateway import FakeGateway
from fake_gateway import login as gl
from fake_gateway import stock as gs
from first_event import callable_set_first
from stock_session import PID, accounts_rows, user  # noqa: F401  (fixtures)

# Small enough that an unanswered ping ends the line within seconds.
PINGS_SOON = dict(pong_inteval=1, missed_count=1)
# Sleeps in the event callable when the first line ends, for the "busy" state.
BUSY_FOR = 0.5
DEADLINE = 10


@dataclass(frozen=True)
class Row:
    tls: bool = False
    # What the gateway does once the first login is done; the line has ended by it, or (None) the
    # logout ends it.
    end: Optional[Callable[[FakeGateway], None]] = None
    ended_by_gateway: bool = True
    missed_pongs: bool = False


def mute_pongs(gateway):
    gateway.mute_pongs = True


ROWS = {
    "missed_pongs": Row(end=mute_pongs, missed_pongs=True),
    "gateway_close": Row(end=FakeGateway.close_lines),
    "tcp_cut": Row(end=FakeGateway.drop),
    "tls_close_notify": Row(tls=True, end=FakeGateway.end_tls),
    "tls_cut_short": Row(tls=True, end=FakeGateway.drop),
    "logout_answered": Row(ended_by_gateway=False),
    # The close goes at its answer's bound and reading ends at the drain bound, well after the logout.
    "logout_unanswered": Row(end=FakeGateway.silence, ended_by_gateway=False),
}


class Inbox:
    """What reached one callable, in order."""

    def __init__(self):
        self.items = []
        self._cond = threading.Condition()

    def put(self, item):
        with self._cond:
            self.items.append(item)
            self._cond.notify_all()

    def mark(self):
        with self._cond:
            return len(self.items)

    def wait_for(self, wanted, since=0, timeout=DEADLINE):
        """Waits until `wanted` came after position `since`, in that order (others may come between)."""
        def found():
            rest = iter(self.items[since:])
            return all(any(item == w for item in rest) for w in wanted)

        with self._cond:
            assert self._cond.wait_for(found, timeout), (
                f"waited {timeout}s for {wanted} after {self.items[:since]}; came {self.items[since:]}")


@pytest.fixture
def gateway_of(pki, monkeypatch, tmp_path):
    monkeypatch.setenv("SSL_CERT_FILE", pki.ca_path)
    monkeypatch.chdir(tmp_path)
    with contextlib.ExitStack() as stack:
        yield lambda tls: stack.enter_context(FakeGateway(pki if tls else None))


async def pushes_then_orders(call):
    # Written on the query's own line, before its reply.
    await call.connection.send(FakeGateway.push_text("XBFTXORD", gs.order_row(txen="0", txec="委託成功")))
    await call.connection.send(FakeGateway.push_text("XBFTXFIL", gs.fill_row(fxse="after")))
    return gs.list_reply([gs.order_row()])


@pytest.mark.parametrize("callback", ["idle", "busy"])
@pytest.mark.parametrize("delay", [0.3, 3.0], ids=["0.3s", "3s"])
@pytest.mark.parametrize("row", list(ROWS))
def test_after_a_line_ends_a_new_login_reaches_every_callable(gateway_of, user, row, delay, callback):
    case = ROWS[row]
    gateway = gateway_of(case.tls)
    gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.login_body(PID),
                                   second=gl.login_body(PID, accounts_rows())))
    gateway.on(gs.ORDER_QUERY, pushes_then_orders)
    events, orders, fills = Inbox(), Inbox(), Inbox()
    first_end = threading.Event()

    def on_event(code, message):
        events.put(code)
        if callback == "busy" and code in ("300", "302") and not first_end.is_set():
            first_end.set()
            time.sleep(BUSY_FOR)

    with callable_set_first():
        sdk = m.CoreSDK(url=gateway.url, **(PINGS_SOON if case.missed_pongs else {}))
        sdk.set_on_event(on_event)
    sdk.set_on_order(lambda message, record: orders.put(record.stock_no))
    sdk.set_on_filled(lambda message, record: fills.put(record.filled_no))
    result = sdk.login(PID, "pw", user.p12_path)
    assert result.is_success, result.message
    events.wait_for(["100", "200"])

    if case.end:
        case.end(gateway)
    if case.ended_by_gateway:
        events.wait_for(["300"], timeout=DEADLINE if not case.missed_pongs else 15)
    assert sdk.logout() is True
    time.sleep(delay)
    gateway.mute_pongs = False

    since = events.mark()
    result = sdk.login(PID, "pw", user.p12_path)
    assert result.is_success, result.message
    assert gateway.connects == 2
    events.wait_for(["100", "200"], since)

    query = sdk.stock.get_order_results(result.data[0])
    assert query.is_success, query.message
    orders.wait_for(["2330"])
    fills.wait_for(["after"])

    since = events.mark()
    assert sdk.logout() is True
    events.wait_for(["302"], since)
