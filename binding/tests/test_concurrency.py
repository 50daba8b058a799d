"""Many threads sharing one session: stray texts from the gateway disturb no waiting call, a dropped
connection fails every waiting call with the connection-closed error, and waits let Python run."""
import queue
import threading

import _vorel_qon as m
from fake_gateway import stock as gs
from stock_session import session, user  # noqa: F401  (fixtures)

CLOSED = "Unable to make method calls because underlying connection is closed"

# Texts that belong to no waiting call; each is logged and dropped.
STRAY = [
    "not json at all",
    "",
    "{}{}",
    '{"_oprn":"GetXBFTXOrd","Z":0,"_code":0}{"TAStatus":{}}',                         # no request identifier
    '{"_oprn":"GetXBFTXOrd","_requestID":"999999","Z":0,"_code":0}{"TAStatus":{}}',   # nobody waits for it
    '{"_oprn":"GetXBFTXOrd","_requestID":"999998","Z":0,"_code":0}{"TAStatus":',      # cut short
    '{"_c":"1","_t":"TASP.NOPE","U":"1"}{"x":1}',                                     # unknown push topic
]


def order(symbol):
    return m.Order(m.BSAction.Buy, symbol, 1000, m.MarketType.Common, m.PriceType.Limit, m.TimeInForce.ROD,
                   m.OrderType.Stock, "500")


def test_stray_texts_then_a_drop_while_many_threads_wait(session):
    events = queue.Queue()
    session.sdk.set_on_event(lambda code, message: events.put(code))
    session.gateway.on(gs.ORDER, lambda c: None)
    session.gateway.on("WktXBFTXAcc", lambda c: None)
    results, threads = {}, {}

    def start(name, call, oprn, count):
        threads[name] = threading.Thread(target=lambda: results.update({name: call()}))
        threads[name].start()
        session.gateway.wait_for_call(oprn, count=count)

    # Every call waits for its own reply with no lock held, so all of them are sent.
    symbols = ["1101", "1102", "1103"]
    for i, s in enumerate(symbols):
        start(s, lambda s=s: session.stock.place_order(session.stock_account, order(s)), gs.ORDER, i + 1)
    start("inventories", lambda: session.accounting.inventories(session.stock_account), "WktXBFTXAcc", 1)

    # The waiting threads hold no interpreter lock: this thread runs and drives the gateway.
    for text in STRAY:
        session.gateway.send_text(text)
    # The line survived them and still pairs a reply with its own caller.
    answered = next(c for c in session.calls(gs.ORDER) if c.body["symb"] == "1102")
    session.gateway.reply(answered, gs.order_reply(gs.order_row(symbol="1102")))
    threads["1102"].join(10)
    assert results["1102"].data.stock_no == "1102"
    assert set(results) == {"1102"}

    session.gateway.drop()
    for t in threads.values():
        t.join(10)
    waiting = ["1101", "1103", "inventories"]
    assert {n: (results[n].is_success, results[n].message) for n in waiting} == {n: (False, CLOSED) for n in waiting}
    while events.get(timeout=10) != "300":
        pass
