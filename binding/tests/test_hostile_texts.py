"""Gateway texts that are neither a reply nor an order push: each is logged as the receive side says and
dropped, and the session goes on. A text nested far too deep is refused, logged cut short."""
import pytest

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


FILL_HEADER = '{"_c":"1","_t":"TASP.XBFTXFIL","U":"1"}'


def logged_between(out, first, last):
    """(level, message) of the lines from the one whose message is `first` up to the one before `last`."""
    lines = []
    for line in out.splitlines():
        head, sep, message = line.partition("] ")
        if line.startswith("[") and sep:
            lines.append((head.rsplit(" ", 1)[-1], message))
    messages = [message for _, message in lines]
    return lines[messages.index(first):messages.index(last)]


@pytest.mark.parametrize("text, lines", [
    ('{"_c":"1","_t":"S","Z":1,"_code":0,"_time":"t"}{"mesg":"系統維護"}',
     [("INFO", '[notify] systen body={"mesg":"系統維護"}'), ("WARN", '[ws system body]{"mesg":"系統維護"}')]),
    ('{"_c":"1","_t":"TASP.NGCCALND","U":"1"}{"domn":1,"sbdm":0,"lino":0,"mark":"TWSE","sess":0}', []),
    ('{"_c":"1","_t":"TASP.XBXYZABC","U":"1"}{"a":1}', [("ERROR", 'notify else {"a":1}, need to handle')]),
    ('{"_oprn":"Unknown"}{"a":1}', [("ERROR", 'ws else body = {"a":1}')]),
    ('{"_c":1}{}', [
        ("ERROR", "Response parse error: Failed to deserialize header: data did not match any variant of untagged "
                  'enum Headers for message: {"_c":1}{}'),
        ("ERROR", 'Could not extract call_id from message string: {"_c":1}{}')]),
    ('{"_c":"1","_t":"nodot","U":"1"}{}',
     [("ERROR", 'Incoming message isn\'t recognised as event or method response: {"_c":"1","_t":"nodot","U":"1"}{}')]),
], ids=["system", "calendar", "other notify", "other header", "no header", "topic without a dot"])
def test_texts_that_are_no_reply_and_no_order_push(session, capfd, text, lines):
    fills = collect(session.sdk.set_on_filled)
    read_logged(capfd)
    # A fill behind the text: once it reaches its callable, the text has been handled.
    marker = FILL_HEADER + gs.compact(gs.fill_row(fxse="marker"))
    session.gateway.send_texts([text, marker])
    assert fills.get(timeout=10)[1].filled_no == "marker"
    out = read_logged(capfd).out
    assert logged_between(out, "[ws response body]" + text, "[ws response body]" + marker) == [
        ("DEBUG", "[ws response body]" + text)] + lines
    # The session goes on.
    assert session.accounting.inventories(session.stock_account).is_success
