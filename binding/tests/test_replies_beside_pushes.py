"""Replies and pushes share one line: each is handled in the order the gateway sent it, and neither
waits for the user's callables."""
import threading

from fake_gateway import stock as gs
from log_reading import read_logged
from stock_session import collect, session, user  # noqa: F401  (fixtures)

FILL_HEADER = gs.compact({"_c": "1", "_t": "TASP.XBFTXFIL", "U": "1"})


def fill_text(fxse):
    return FILL_HEADER + gs.compact(gs.fill_row(fxse=fxse))


def one_order(call=None):
    return gs.list_reply([gs.order_row("00000000007")])


def test_a_reply_between_pushes_keeps_the_wire_order(session, capfd):
    fills = collect(session.sdk.set_on_filled)

    async def answer(call):
        await call.connection.send(fill_text("before"))
        await call.connection.send(session.gateway.reply_text(call, one_order()))
        await call.connection.send(fill_text("after"))

    session.gateway.on(gs.ORDER_QUERY, answer)
    read_logged(capfd)
    assert session.stock.get_order_results(session.stock_account).data[0].seq_no == "00000000007"
    assert [fills.get(timeout=10)[1].filled_no for _ in range(2)] == ["before", "after"]
    bodies = [line for line in read_logged(capfd).out.splitlines() if "[ws response body]" in line]
    marks = ["before" if '"before"' in b else "after" if '"after"' in b else "reply" for b in bodies]
    assert marks == ["before", "reply", "after"]


def test_a_callable_held_in_a_push_does_not_hold_a_reply(session):
    entered, release = threading.Event(), threading.Event()

    def held(message, fill):
        entered.set()
        release.wait(30)

    session.sdk.set_on_filled(held)
    session.gateway.on(gs.ORDER_QUERY, one_order)
    session.gateway.send_texts([fill_text("held"), fill_text("queued")])
    assert entered.wait(10)
    results = []
    try:
        query = threading.Thread(target=lambda: results.append(session.stock.get_order_results(session.stock_account)))
        query.start()
        # Only a reply that waits for the callable would miss this.
        query.join(10)
        assert results and results[0].data[0].seq_no == "00000000007"
    finally:
        release.set()
    query.join()
