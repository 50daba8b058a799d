"""Futures/options hybrid-position query (20 spreads of two legs) through the SDK beside a plain Python
client doing the same exchange (it writes the request, sends it, waits for the reply and decodes its
rows into dicts), against the same fake gateway running in a process of its own. Prints medians, p99s
and the ratio SDK / plain client.

    PYTHONPATH=build/mod/binding python3 bench/futopt_accounting_bench.py [--queries 2000]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

from websockets.sync.client import connect

import _vorel_qon as m

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from futopt_bench import percentile, report, timed  # noqa: E402


class PlainClient:
    """What a program without the SDK does for one query: body, send, wait, decode the rows."""

    def __init__(self, ws):
        self.ws = ws
        self.seq = iter(range(10**6, 10**9))

    def query_hybrid_position(self):
        body = {"_json": 1, "clerk": "32800", "comp": "6460", "domn": "2", "qcategory": "800", "sbdm": "0",
                "sett": "7654321"}
        header = {"_intf": "TAOBBInvMgmt", "_oprn": "GetOBBPosit", "_requestID": str(next(self.seq))}
        self.ws.send(json.dumps(header, separators=(",", ":")) + json.dumps(body, separators=(",", ":")))
        _, end = json.JSONDecoder().raw_decode(reply := self.ws.recv())
        rows = json.loads(reply[end:])["OBBPOSITS"]["OBBPOSITS"]
        positions = [dict(row, spreads=[dict(leg) for leg in row.get("OBBPOSIT") or []]) for row in rows]
        assert len(positions) == 20 and len(positions[0]["spreads"]) == 2


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--queries", type=int, default=2000)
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
            accounting = sdk.futopt_accounting

            def sdk_call():
                r = accounting.query_hybrid_position(account)
                assert r.is_success and len(r.data) == 20, r.message

            sdk_call()  # warm-up
            sdk_samples = timed(sdk_call, args.queries)
            with connect(info["url"]) as ws:
                plain = PlainClient(ws)
                plain.query_hybrid_position()
                plain_samples = timed(plain.query_hybrid_position, args.queries)
            sdk.logout()
        finally:
            os.dup2(saved, 1)
            os.close(devnull)
    finally:
        gw.stdin.close()
        gw.wait(10)

    print(f"futures/options hybrid-position query ({args.queries} queries, 20 rows of two legs, "
          "gateway in its own process)")
    report("sdk", sdk_samples)
    report("plain client", plain_samples)
    print(f"ratio sdk/plain  median {statistics.median(sdk_samples) / statistics.median(plain_samples):.2f}"
          f"   p99 {percentile(sdk_samples, 0.99) / percentile(plain_samples, 0.99):.2f}")


if __name__ == "__main__":
    main()
