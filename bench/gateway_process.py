"""Runs the fake gateway in a process of its own, so that a benchmark measures only the client's CPU.

Prints one JSON line {"url", "p12", "cert_pass", "personal_id", "ca"} once it serves, then runs until stdin
closes. With --tls it serves wss, its certificate issued by the CA at "ca" (for SSL_CERT_FILE).
"""
import json
import os
import sys

sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..")))

from fake_gateway import FakeGateway, TestPki, futopt as gf, futopt_account as fa, login as gl  # noqa: E402

PERSONAL_ID = "A123456789"


def main() -> None:
    pki = TestPki()
    user = pki.user_cert(PERSONAL_ID, password="cert-password")
    # Plain ws by default: the SDK and the plain client pay the same (no) TLS cost.
    gateway = FakeGateway(pki if "--tls" in sys.argv[1:] else None)
    accounts = [gl.account_row(6460, "1234567"), gl.account_row(6460, "7654321", domn=2)]
    gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.login_body(PERSONAL_ID),
                                   second=gl.login_body(PERSONAL_ID, accounts)))
    # Futures/options orders and batches: TXF goes out as FITX; every signature is checked.
    gateway.on(gl.FUTOPT_ITEMS, gl.SymbolLists(rows={"1": [gl.symbol_row("TXF", "FITX", 1)]}))
    gateway.on(gf.ORDER, gf.FutoptDesk(user.cert))
    gateway.on(gf.BATCH, gf.FutoptBatchDesk(user.cert))
    # Hybrid positions: 20 spreads of two legs each.
    legs = [fa.spread_leg("TXO16300O4", 1), fa.spread_leg("TXO16400O4", 2)]
    gateway.on(fa.POSITIONS, lambda call: fa.rows_reply("OBBPOSITS", [fa.hybrid_row(legs)] * 20))
    gateway.on(gl.RECOVER, lambda call: {"TAStatus": gl.ok_status(), "RECs": {"RECs": []}})
    with gateway:
        print(json.dumps({"url": gateway.url, "p12": user.p12_path, "cert_pass": user.password,
                          "personal_id": PERSONAL_ID, "ca": pki.ca_path}), flush=True)
        sys.stdin.read()


if __name__ == "__main__":
    main()
