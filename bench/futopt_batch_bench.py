"""Futures/options batch placement of 30 orders through the SDK beside a plain Python client doing the
same signed exchange (it builds the numbered batch body, signs it, sends it, waits for the reply and
decodes its 30 rows into dicts), against the same fake gateway running in a process of its own. Prints
medians, p99s and the ratio SDK / plain client.

    PYTHONPATH=build/mod/binding python3 bench/futopt_batch_bench.py [--batches 300]
"""
import argparse
import base64
import json
import os
import statistics
import subprocess
import sys
import tempfile

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import padding
from cryptography.hazmat.primitives.serialization import pkcs12
from websockets.sync.client import connect

import _vorel_qon as m

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from futopt_bench import YEAR, percentile, report, timed  # noqa: E402

BATCH_SIZE = 30


class PlainClient:
    """What a program without the SDK does for one batch: numbered body, signature, send, wait, rows."""

    def __init__(self, ws, p12_path, password):
        with open(p12_path, "rb") as f:
            key, cert, _ = pkcs12.load_key_and_certificates(f.read(), password.encode())
        self.ws, self.key, self.serial = ws, key, str(cert.serial_number)
        self.seq = iter(range(10**6, 10**9))

    def batch_place_order(self):
        body = {"_json": 1, "_oxtp": "10", "clerk": "32800", "comp": "6460", "domn": "2", "sbdm": "0",
                "sett": "7654321"}
        for i in range(1, BATCH_SIZE + 1):
            body.update({f"exdt{i}": f"202{YEAR}03", f"lino{i}": "1", f"losh{i}": "1", f"mark{i}": "TAIMEX",
                         f"symb{i}": "FITX", f"txcn{i}": "0", f"txpr{i}": "20000", f"txpt{i}": "0",
                         f"txsh{i}": 1, f"txtr{i}": "6"})
        keys = sorted(body)
        signed = ",".join(body[k] if isinstance(body[k], str) else json.dumps(body[k]) for k in keys)
        signature = self.key.sign(signed.encode(), padding.PKCS1v15(), hashes.SHA1())
        body.update(_sigf=",".join(keys), _sign=base64.b64encode(signature).decode(), _sigs=self.serial)
        header = {"_intf": "ICPXBF", "_oprn": "BatXBFTXOrd", "_requestID": str(next(self.seq))}
        self.ws.send(json.dumps(header, separators=(",", ":")) +
                     json.dumps(dict(sorted(body.items())), separators=(",", ":"), ensure_ascii=False))
        _, end = json.JSONDecoder().raw_decode(reply := self.ws.recv())
        rows = [dict(row) for row in json.loads(reply[end:])["XBFTXORDS"]["XBFTXORDS"]]
        assert len(rows) == BATCH_SIZE and rows[0]["symb"] == "FITX"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--batches", type=int, default=300)
    args = parser.parse_args()

    os.chdir(tempfile.mkdtemp(prefix="vorel-bench-"))  # the SDK's log folder goes here
    gw = subprocess.Popen([sys.executable, os.path.join(HERE, "gateway_process.py")],
                          stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        info = json.loads(gw.stdout.readline())
        # The SDK prints every log line to standard output; keep the benchmark's own lines readable.
        devnull = os.open(os.devnull, os.O_WRONLY)
        saved = os.dup(1)
        os.dup2(devnull, 1)
        try:
            sdk = m.CoreSDK(url=info["url"])
            login = sdk.login(info["personal_id"], "pw", info["p12"], info["cert_pass"])
            assert login.is_success, login.message
            account = login.data[1]
            orders = [m.FutOptOrder(m.FutOptMarketType.Future, m.FutOptPriceType.Limit, m.TimeInForce.ROD,
                                    m.FutOptOrderType.Auto, m.BSAction.Buy, f"TXFC{YEAR}", lot=1, price="20000")
                      for _ in range(BATCH_SIZE)]

            def sdk_call():
                r = sdk.futopt.batch_place_order(account, orders)
                assert r.is_success and len(r.data) == BATCH_SIZE, r.message

            sdk_call()  # warm-up
            sdk_samples = timed(sdk_call, args.batches)
            with connect(info["url"]) as ws:
                plain = PlainClient(ws, info["p12"], info["cert_pass"])
                plain.batch_place_order()
                plain_samples = timed(plain.batch_place_order, args.batches)
            sdk.logout()
        finally:
            os.dup2(saved, 1)
            os.close(devnull)
    finally:
        gw.stdin.close()
        gw.wait(10)

    print(f"futures/options batch_place_order round trip ({args.batches} batches of {BATCH_SIZE} orders, signed, "
          "gateway in its own process)")
    report("sdk", sdk_samples)
    report("plain client", plain_samples)
    print(f"ratio sdk/plain  median {statistics.median(sdk_samples) / statistics.median(plain_samples):.2f}"
          f"   p99 {percentile(sdk_samples, 0.99) / percentile(plain_samples, 0.99):.2f}")


if __name__ == "__main__":
    main()
