"""Nothing the gateway sent before a logout is lost: every push already on the wire is delivered."""
from fake_gateway import stock as gs
from stock_session import collect, session, user  # noqa: F401  (fixtures)


def test_fills_sent_just_before_logout_all_arrive(session):
    fills = collect(session.sdk.set_on_filled)
    n = 200
    # Each push returns once the gateway has written it; the logout follows at once.
    for i in range(n):
        session.gateway.push("XBFTXFIL", gs.fill_row(fxse=f"f{i}"))
    assert session.sdk.logout() is True
    got = [fills.get(timeout=10)[1].filled_no for _ in range(n)]
    assert got == [f"f{i}" for i in range(n)]
