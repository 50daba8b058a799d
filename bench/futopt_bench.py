"""Futures/options place_order round trip through the SDK beside a plain Python client doing the same
signed exchange (it builds the body, signs it, sends it and waits for the reply), against the same fake
gateway running in a process of its own. Prints medians, p99s and the ratio SDK / plain client.

    PYTHONPATH=build/mod/binding python3 bench/futopt_bench.py [--orders 2000]
"""
import argparse
import base64
import datetime
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import padding
from cryptography.hazmat.primitives.serialization import pkcs12
from websockets.sync.client import connect

import _vorel_qon as m

HERE = os.path.dirname(os.path.abspath(__file__))
YEAR = datetime.date.today().year % 10


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(q * len(ordered)))]


def timed(fn, n):
    samples = []
    for _ in range(n):
        t0 = time.perf_counter_ns()
        fn()
        samples.append((time.perf_counter_ns() - t0) / 1000.0)
    return samples


def report(name, samples):
    print(f"{name:<14} median {statistics.median(samples):8.1f} us   p99 {percentile(samples, 0.99):8.1f} us")


class PlainClient:
    """What a program without the SDK does for one order: body, signature, send, wait."""

    def __init__(self, ws, p12_path, password):
        with open(p12_path, "rb") as f:
            key, cert, _ = pkcs12.load_key_and_certificates(f.read(), password.encode())
        self.ws, self.key, self.serial = ws, key, str(cert.serial_number)
        self.seq = iter(range(10**6, 10**9))

    def place_order(self):
        body = {"_json": 1, "_oxtp": "0", "clerk": "32800", "comp": "6460", "domn": "2", "exdt": f"202{YEAR}03",
                "lino": "1", "losh": "1", "mark": "TAIMEX", "sbdm": "0", "sett": "7654321", "symb": "FITX",
                "txcn": "0", "txpr": "20000", "txpt": "0", "txsh": 1, "txtr": "6"}
        keys = sorted(body)
        signed = ",".join(body[k] if isinstance(body[k], str) else json.dumps(body[k]) for k in keys)
        signature = self.key.sign(signed.encode(), padding.PKCS1v15(), hashes.SHA1())
        body.update(_sigf=",".join(keys), _sign=base64.b64encode(signature).decode(), _sigs=self.serial)
        header = {"_intf": "ICPXBF", "_oprn": "SetXBFTXOrd", "_requestID": str(next(self.seq))}
        self.ws.send(json.dumps(header, separators=(",", ":")) +
                     json.dumps(dict(sorted(body.items())), separators=(",", ":"), ensure_ascii=False))
        _, end = json.JSONDecoder().raw_decode(reply := self.ws.recv())
        reply_body = json.loads(reply[end:])
        assert reply_body["XBFTXORD"]["symb"] == "FITX"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--orders", type=int, default=2000)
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
            order = m.FutOptOrder(m.FutOptMarketType.Future, m.FutOptPriceType.Limit, m.TimeInForce.ROD,
                                  m.FutOptOrderType.Auto, m.BSAction.Buy, f"TXFC{YEAR}", lot=1, price="20000")

            def sdk_call():
                r = sdk.futopt.place_order(account, order)
                assert r.is_success, r.message

            sdk_call()  # warm-up
            sdk_samples = timed(sdk_call, args.orders)
            with connect(info["url"]) as ws:
                plain = PlainClient(ws, info["p12"], info["cert_pass"])
                plain.place_order()
                plain_samples = timed(plain.place_order, args.orders)
            sdk.logout()
        finally:
            os.dup2(saved, 1)
            os.close(devnull)
    finally:
        gw.stdin.close()
        gw.wait(10)

    print(f"futures/options place_order round trip ({args.orders} orders, signed, gateway in its own process)")
    report("sdk", sdk_samples)
    report("plain client", plain_samples)
    print(f"ratio sdk/plain  median {statistics.median(sdk_samples) / statistics.median(plain_samples):.2f}"
          f"   p99 {percentile(sdk_samples, 0.99) / percentile(plain_samples, 0.99):.2f}")


if __name__ == "__main__":
    main()
