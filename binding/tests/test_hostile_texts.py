"""A gateway text nested far too deep is refused: Python lives on, the text is logged cut short."""
from fake_gateway import stock as gs
from stock_session import collect, session, user  # noqa: F401  (fixtures)
from log_reading import read_logged

LEVELS = 100_000


def deep(objects):
    return ('{"a":' * LEVELS + "1" + "}" * LEVELS) if objects else ("[" * LEVELS + "1" + "]" * LEVELS)


def test_deep_texts_are_refused_and_the_session_goes_on(session, capfd):
    fills = collect(session.sdk.set_on_filled)
    for objects in (False, True):
        read_logged(capfd)
        session.gateway.send_text('{"_c":"1","_t":"TASP.XBFTXFIL","U":"1"}' + deep(objects))
        session.gateway.send_text('{"_c":"1","_t":"S","Z":1,"_code":0,"_time":"t"}' + deep(objects))
        # A reply too deep fails its waiting call with the decoding text instead of ending anything.
        session.gateway.on("WktXBFTXAcc", lambda call: deep(objects))
        inv = session.accounting.inventories(session.stock_account)
        assert not inv.is_success and "錯誤(nested deeper than 256 levels)" in inv.message, inv.message
        session.gateway.push("XBFTXFIL", gs.fill_row(fxse="after"))
        assert fills.get(timeout=10)[1].filled_no == "after"
        logged = [line for line in read_logged(capfd).out.splitlines() if "[ws response body]" in line]
        refused = [line for line in logged if line.endswith(" bytes)")]
        assert len(refused) == 3 and all(len(line) < 400 for line in refused)
