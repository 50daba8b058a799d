"""Stock round trips through the SDK beside a plain Python WebSocket client doing the same exchange with
the same fake gateway in the same run: place_order round trip and push-to-callback latency as ratios
(median, p99), and the peak memory of a session after 10,000 orders.

    PYTHONPATH=build/mod/binding python3 bench/stock_bench.py [--orders 2000] [--pushes 2000] >/dev/null
"""
import argparse
import json
import os
import queue
import resource
import ssl
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..")))

import _vorel_qon as m  # noqa: E402
from websockets.sync.client import connect  # noqa: E402

from fake_gateway import FakeGateway, TestPki, login as gl, stock as gs  # noqa: E402
from fake_gateway.server import PATH, split_frame  # noqa: E402

PID = "A123456789"


def report(text):
    # The SDK writes its log lines to standard output; the figures go to standard error.
    print(text, file=sys.stderr)


def quantiles(samples):
    s = sorted(samples)
    return statistics.median(s), s[min(len(s) - 1, int(len(s) * 0.99))]


def order():
    return m.Order(m.BSAction.Buy, "2330", 1000, m.MarketType.Common, m.PriceType.Limit, m.TimeInForce.ROD,
                   m.OrderType.Stock, "580")


def sdk_round_trips(sdk, account, n):
    out = []
    for _ in range(n):
        t = time.perf_counter_ns()
        r = sdk.stock.place_order(account, order())
        out.append(time.perf_counter_ns() - t)
        assert r.is_success
    return out


def plain_round_trips(ws, request_text, n):
    header, body = split_frame(request_text)
    out = []
    for i in range(n):
        header["_requestID"] = str(10_000_000 + i)
        text = json.dumps(header, separators=(",", ":")) + json.dumps(body, separators=(",", ":"), ensure_ascii=False)
        t = time.perf_counter_ns()
        ws.send(text)
        reply = ws.recv()
        split_frame(reply)
        out.append(time.perf_counter_ns() - t)
    return out


def push_latencies(gateway, receive, n):
    out = []
    for i in range(n):
        gateway.push("XBFTXFIL", gs.fill_row(fxse=str(time.perf_counter_ns())))
        out.append(receive())
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--orders", type=int, default=2000)
    ap.add_argument("--pushes", type=int, default=2000)
    ap.add_argument("--memory-orders", type=int, default=10_000)
    args = ap.parse_args()

    pki = TestPki()
    user = pki.user_cert(PID)
    os.environ["SSL_CERT_FILE"] = pki.ca_path
    os.chdir(tempfile.mkdtemp(prefix="vorel-bench-"))
    with FakeGateway(pki) as gateway:
        gateway.on(gl.MFA, gl.MfaLogin(cert=None, first=gl.login_body(PID),
                                       second=gl.login_body(PID, [gl.account_row(6460, "1234567")])))
        gateway.on(gs.ORDER, gs.TradingDesk(None))
        sdk = m.CoreSDK(url=gateway.url)
        account = sdk.login(PID, "pw", user.p12_path).data[0]
        fills = queue.Queue()
        sdk.set_on_filled(lambda message, fill: fills.put(time.perf_counter_ns() - int(fill.filled_no)))

        sdk_round_trips(sdk, account, 50)  # warm-up
        request_text = gateway.calls[-1].raw

        ctx = ssl.create_default_context(cafile=pki.ca_path)
        with connect(gateway.url, ssl=ctx, max_size=2**24) as ws:
            plain_round_trips(ws, request_text, 50)
            plain_rt = plain_round_trips(ws, request_text, args.orders)
            sdk_rt = sdk_round_trips(sdk, account, args.orders)

            def plain_receive():
                _, body = split_frame(ws.recv())
                return time.perf_counter_ns() - int(body["fxse"])

            gateway.calls.clear()
            sdk_push = push_latencies(gateway, lambda: fills.get(timeout=10), args.pushes)
            sdk.set_on_filled(lambda message, fill: None)
            # Pushes go to every connection: the plain client drops those of the SDK's turn first.
            for _ in range(args.pushes):
                ws.recv()
            plain_push = push_latencies(gateway, plain_receive, args.pushes)

        for name, sdk_s, plain_s in [("place_order round trip", sdk_rt, plain_rt),
                                     ("push to callback", sdk_push, plain_push)]:
            sm, sp = quantiles(sdk_s)
            pm, pp = quantiles(plain_s)
            report(f"{name}: sdk median {sm / 1e3:.1f}µs p99 {sp / 1e3:.1f}µs | plain median {pm / 1e3:.1f}µs "
                  f"p99 {pp / 1e3:.1f}µs | ratio median {sm / pm:.2f} p99 {sp / pp:.2f}")

        # The plain client replays a text that is already signed; the SDK signs every order. One
        # signature of the same size, for reading the round-trip ratio.
        from cryptography.hazmat.primitives import hashes
        from cryptography.hazmat.primitives.asymmetric import padding
        signing = []
        for _ in range(200):
            t = time.perf_counter_ns()
            user.key.sign(request_text.encode(), padding.PKCS1v15(), hashes.SHA1())
            signing.append(time.perf_counter_ns() - t)
        report(f"one RSA-{user.key.key_size} SHA-1 signature (paid by the SDK only): median "
               f"{statistics.median(signing) / 1e3:.1f}µs")

        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        gateway.calls.clear()
        for i in range(args.memory_orders):
            sdk.stock.place_order(account, order())
            if i % 1000 == 0:
                gateway.calls.clear()  # the fake gateway's own record of calls is not the session's memory
        after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        report(f"peak memory: {before / 1024:.1f} MiB before, {after / 1024:.1f} MiB after "
              f"{args.memory_orders} orders (+{(after - before) / 1024:.1f} MiB, fake gateway in the same process)")
        sdk.logout()


if __name__ == "__main__":
    main()
