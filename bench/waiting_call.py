"""Round trip of one waiting gateway call through the SDK, beside a plain WebSocket client doing the same
exchange against the same fake gateway in the same run; then the CPU an idle logged-in session uses.

    python3 bench/waiting_call.py [--calls 2000] [--idle-seconds 10]

Needs the module installed (`pip install .`). Prints medians, p99s and the ratio SDK / plain client.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

from websockets.sync.client import connect

import _vorel_qon

HERE = os.path.dirname(os.path.abspath(__file__))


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


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--idle-seconds", type=float, default=10.0)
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
            sdk = _vorel_qon.CoreSDK(url=info["url"])
            login = sdk.login(info["personal_id"], "pw", info["p12"], info["cert_pass"])
            assert login.is_success, login.message

            def sdk_call():
                r = sdk.recover_event_data()
                assert r.is_success, r.message

            sdk_call()  # warm-up
            sdk_samples = timed(sdk_call, args.calls)

            with connect(info["url"]) as ws:
                seq = iter(range(10**9))
                body = '{"_json":1,"clerk":"32800","domn":"1","sbdm":"0"}'

                def plain_call():
                    ws.send('{"_oprn":"XCPRecover","_requestID":"%d"}' % next(seq) + body)
                    json.JSONDecoder().raw_decode(ws.recv())

                plain_call()
                plain_samples = timed(plain_call, args.calls)

            cpu0, wall0 = time.process_time(), time.monotonic()
            time.sleep(args.idle_seconds)
            idle_cpu = time.process_time() - cpu0
            idle_wall = time.monotonic() - wall0
            sdk.logout()
        finally:
            os.dup2(saved, 1)
            os.close(devnull)
    finally:
        gw.stdin.close()
        gw.wait(10)

    print(f"waiting call round trip ({args.calls} calls, recover_event_data / XCPRecover)")
    report("sdk", sdk_samples)
    report("plain client", plain_samples)
    print(f"ratio sdk/plain  median {statistics.median(sdk_samples) / statistics.median(plain_samples):.2f}"
          f"   p99 {percentile(sdk_samples, 0.99) / percentile(plain_samples, 0.99):.2f}")
    print(f"idle logged-in session: {idle_cpu * 1000:.1f} ms CPU over {idle_wall:.1f} s "
          f"({100 * idle_cpu / idle_wall:.3f} % of one core)")


if __name__ == "__main__":
    main()
