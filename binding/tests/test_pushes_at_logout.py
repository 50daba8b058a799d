"""Nothing the gateway sent before a logout is lost: every push already on the wire is delivered."""
from fake_gateway import stock as gs
from stock_session import collect, session, user  # noqa: F401  (fixtures)


def test_fills_sent_just_before_logout_all_arrive(session):
    fills = collect(session.sdk.set_on_filled)
    n = 1000
    header = gs.compact({"_c": "1", "_t": "TASP.XBFTXFIL", "U": "1"})
    # Written back to back; the logout follows at once, while most are still on their way.
    session.gateway.send_texts([header + gs.compact(gs.fill_row(fxse=f"f{i}")) for i in range(n)])
    assert session.sdk.logout() is True
    got = [fills.get(timeout=10)[1].filled_no for _ in range(n)]
    assert got == [f"f{i}" for i in range(n)]
