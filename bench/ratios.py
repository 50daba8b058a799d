"""Client CPU and latency of the SDK, each as a ratio against a reference measured in the same run:

- CPU per unsigned query and per signed order (process CPU over all threads / calls) against a plain
  Python client (`websockets`) replaying the SDK's own captured texts; for orders, one RSA signature is
  subtracted from the SDK's figure first.
- Round trip of a query and an order against a bare C++ WebSocket client replaying the same texts;
  for orders the bare client signs each text first, with the SDK's library (the system OpenSSL), the
  test user's key and the same signed bytes, and that signature's median is the one subtracted above.
  Python's `cryptography` (its own OpenSSL) signs at another speed: both figures are printed.
- Push to callback: gateway's send to the Python callable, against the bare client's receive.
- Memory over 10,000 orders, an idle session's CPU, and how long CoreSDK() takes to be ready.

Every client runs in a process of its own against the C++ gateway (bench_gateway), one after another.

    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_BUILD_BENCH=ON
    cmake --build build/bench -j4 --target bench_gateway bench_bare_client _vorel_qon
    PYTHONPATH=build/bench/binding python3 bench/ratios.py [--calls 5000] [--pushes 2000]
"""
import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PID = "A123456789"


def quantiles(samples):
    s = sorted(samples)
    return statistics.median(s), s[min(len(s) - 1, int(len(s) * 0.99))]


def cpu_seconds():
    ru = resource.getrusage(resource.RUSAGE_SELF)  # every thread of the process
    return ru.ru_utime + ru.ru_stime


def rss_kib():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


# -- the SDK's process ------------------------------------------------------------------------------------
def run_sdk(args):
    proto_out = os.fdopen(os.dup(1), "w", buffering=1)
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)  # the SDK writes its log lines to standard output
    os.chdir(tempfile.mkdtemp(prefix="vorel-bench-"))
    import _vorel_qon as m

    def say(text):
        proto_out.write(text + "\n")

    def ask(text):
        say(text)
        return sys.stdin.readline().strip()

    url = f"ws://127.0.0.1:{args.port}/TASP/XCPXWS"
    t0 = time.perf_counter()
    sdk = m.CoreSDK(url=url)
    ready_ms = (time.perf_counter() - t0) * 1e3
    login = sdk.login(PID, "pw", args.p12, args.cert_pass)
    assert login.is_success, login.message
    account = login.data[0]

    def order():
        return m.Order(m.BSAction.Buy, "2330", 1000, m.MarketType.Common, m.PriceType.Limit,
                       m.TimeInForce.ROD, m.OrderType.Stock, "580")

    def query():
        r = sdk.recover_event_data()
        assert r.is_success, r.message

    def place():
        r = sdk.stock.place_order(account, order())
        assert r.is_success, r.message

    out = {"ready_ms": ready_ms}
    for name, fn, warm in (("query", query, 500), ("order", place, 200)):
        for _ in range(warm):
            fn()
        samples = []
        c0 = cpu_seconds()
        for _ in range(args.calls):
            t = time.perf_counter_ns()
            fn()
            samples.append(time.perf_counter_ns() - t)
        out[name + "_cpu_us"] = (cpu_seconds() - c0) * 1e6 / args.calls
        out[name + "_rt_us"] = [v / 1e3 for v in quantiles(samples)]

    assert ask("CAPTURE") == "GO"
    import threading
    got, done = [], threading.Event()

    def on_filled(message, fill):
        got.append(time.perf_counter_ns() - int(fill.filled_no))
        if len(got) == args.pushes:
            done.set()

    sdk.set_on_filled(on_filled)
    assert ask("PUSHREADY") == "GO"
    assert done.wait(60), f"{len(got)} of {args.pushes} pushes arrived"
    out["push_us"] = quantiles(got)
    sdk.set_on_filled(lambda message, fill: None)

    rss0, max0 = rss_kib(), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for i in range(args.memory_orders):
        place()
        if i == 999:
            rss1 = rss_kib()
    out["memory_kib"] = [rss0, rss1, rss_kib(), max0, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss]

    c0, w0 = cpu_seconds(), time.monotonic()
    time.sleep(args.idle_seconds)
    out["idle_cpu_ms"] = [(cpu_seconds() - c0) * 1e3, time.monotonic() - w0]
    sdk.logout()
    say("RESULT " + json.dumps(out))


# -- the plain Python client's process ----------------------------------------------------------------------
def run_plain(args):
    from websockets.sync.client import connect
    texts = json.load(open(args.capture))
    out = {}
    with connect(f"ws://127.0.0.1:{args.port}/TASP/XCPXWS", max_size=2**24) as ws:
        for name, oprn in (("query", "XCPRecover"), ("order", "SetXBFTXOrd")):
            text = texts[oprn]

            def call():
                ws.send(text)
                reply = ws.recv()
                header, end = json.JSONDecoder().raw_decode(reply)
                json.loads(reply[end:])

            for _ in range(500):
                call()
            samples = []
            c0 = cpu_seconds()
            for _ in range(args.calls):
                t = time.perf_counter_ns()
                call()
                samples.append(time.perf_counter_ns() - t)
            out[name + "_cpu_us"] = (cpu_seconds() - c0) * 1e6 / args.calls
            out[name + "_rt_us"] = [v / 1e3 for v in quantiles(samples)]
    print("RESULT " + json.dumps(out), flush=True)


# -- the driver --------------------------------------------------------------------------------------------
def build_dir():
    for path in os.environ.get("PYTHONPATH", "").split(os.pathsep):
        candidate = os.path.dirname(os.path.abspath(path)) if path else ""
        if candidate and os.path.exists(os.path.join(candidate, "bench", "bench_gateway")):
            return os.path.join(candidate, "bench")
    return os.path.join(ROOT, "build", "bench", "bench")


def write_private(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    return path


def signed_part(text, user):
    """The bytes the SDK signed in a captured order text: the body's values other than the signature's
    own, in key order, joined by "," (texts bare, anything else as compact JSON). Checked against the
    text's "_sign" with the user's certificate, so the bare client signs exactly what the SDK signs."""
    import base64
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.asymmetric import padding
    decoder = json.JSONDecoder()
    _, end = decoder.raw_decode(text)
    body = json.loads(text[end:])
    keys = sorted(k for k in body if k not in ("_sigs", "_sigf", "_sign"))
    assert ",".join(keys) == body["_sigf"], (keys, body["_sigf"])
    values = [body[k] if isinstance(body[k], str) else json.dumps(body[k], separators=(",", ":"), ensure_ascii=False)
              for k in keys]
    data = ",".join(values).encode()
    user.key.public_key().verify(base64.b64decode(body["_sign"]), data, padding.PKCS1v15(), hashes.SHA1())
    return data


def canned_replies():
    sys.path.insert(0, ROOT)
    from fake_gateway import login as gl, stock as gs
    from fake_gateway.server import compact, ok_status
    push_header = {"_c": "1", "_t": "TASP.XBFTXFIL", "U": "1"}
    return {
        gl.MFA: compact(gl.login_body(PID, [gl.account_row(6460, "1234567")])),
        gl.RECOVER: compact({"TAStatus": ok_status(), "RECs": {"RECs": []}}),
        gs.ORDER: compact(gs.order_reply(gs.order_row("00000000001", txpr=580.0))),
        "": compact({"TAStatus": ok_status()}),
        "__push__": compact(push_header) + compact(gs.fill_row(fxse="@T@")),
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("role", nargs="?", default="driver", choices=["driver", "sdk", "plain"])
    ap.add_argument("--calls", type=int, default=5000)
    ap.add_argument("--pushes", type=int, default=2000)
    ap.add_argument("--memory-orders", type=int, default=10_000)
    ap.add_argument("--idle-seconds", type=float, default=5.0)
    ap.add_argument("--port"), ap.add_argument("--p12"), ap.add_argument("--cert-pass")
    ap.add_argument("--capture")
    args = ap.parse_args()
    if args.role == "sdk":
        return run_sdk(args)
    if args.role == "plain":
        return run_plain(args)

    sys.path.insert(0, ROOT)
    from fake_gateway import TestPki
    from cryptography.hazmat.backends.openssl import backend as crypto_backend
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import padding

    work = tempfile.mkdtemp(prefix="vorel-ratios-")
    pki = TestPki()
    user = pki.user_cert(PID, password="cert-password")
    replies_path = os.path.join(work, "replies.json")
    json.dump(canned_replies(), open(replies_path, "w"))
    bins = build_dir()
    gw = subprocess.Popen([os.path.join(bins, "bench_gateway"), replies_path], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, text=True, bufsize=1)

    def gateway(command):
        gw.stdin.write(command + "\n")
        gw.stdin.flush()
        assert gw.stdout.readline().strip() == "OK"

    try:
        port = gw.stdout.readline().split()[1]
        me = [sys.executable, os.path.abspath(__file__)]
        common = ["--port", port, "--calls", str(args.calls)]
        sdk = subprocess.Popen(me + ["sdk"] + common + ["--p12", user.p12_path, "--cert-pass", user.password,
                                                        "--pushes", str(args.pushes), "--memory-orders",
                                                        str(args.memory_orders), "--idle-seconds",
                                                        str(args.idle_seconds)],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        capture = os.path.join(work, "capture.json")
        while True:
            line = sdk.stdout.readline().strip()
            if line == "CAPTURE":
                gateway("capture " + capture)
            elif line == "PUSHREADY":
                gateway(f"push {args.pushes} 300")
            elif line.startswith("RESULT "):
                s = json.loads(line[7:])
                break
            else:
                raise SystemExit(f"the SDK's process ended early: {line!r}")
            sdk.stdin.write("GO\n")
            sdk.stdin.flush()
        sdk.wait(30)

        plain = subprocess.run(me + ["plain"] + common + ["--capture", capture], capture_output=True, text=True,
                               check=True)
        p = json.loads(plain.stdout.split("RESULT ", 1)[1])

        texts = json.load(open(capture))
        signed_bytes = signed_part(texts["SetXBFTXOrd"], user)
        key_pem = write_private(os.path.join(work, "user-key.pem"),
                                user.key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                       serialization.NoEncryption()))
        signed_path = write_private(os.path.join(work, "signed.bin"), signed_bytes)
        bare = {}
        for name, oprn, extra in (("query", "XCPRecover", []), ("order", "SetXBFTXOrd", [key_pem, signed_path])):
            path = os.path.join(work, oprn + ".txt")
            open(path, "w").write(texts[oprn])
            mode = "rt-signed" if extra else "rt"
            r = subprocess.run([os.path.join(bins, "bench_bare_client"), port, mode, path, str(args.calls)] + extra,
                               capture_output=True, text=True, check=True)
            bare[name] = json.loads(r.stdout)
        client = subprocess.Popen([os.path.join(bins, "bench_bare_client"), port, "push", str(args.pushes)],
                                  stdout=subprocess.PIPE, text=True)
        assert client.stdout.readline().strip() == "READY"
        time.sleep(0.2)
        gateway(f"push {args.pushes} 300")
        bare["push"] = json.loads(client.stdout.read())
        client.wait(10)

        signing = []
        for _ in range(300):
            t = time.perf_counter_ns()
            user.key.sign(signed_bytes, padding.PKCS1v15(), hashes.SHA1())
            signing.append(time.perf_counter_ns() - t)
        py_sig_us = statistics.median(signing) / 1e3
    finally:
        gw.stdin.close()
        gw.wait(10)

    sig_us = bare["order"]["sign_median_us"]
    print(f"calls {args.calls}, pushes {args.pushes}; one RSA-{user.key.key_size} SHA-1 signature of the order: "
          f"{sig_us:.1f} µs with {bare['order']['library']} (the SDK's, subtracted below), "
          f"{py_sig_us:.1f} µs with Python's cryptography ({crypto_backend.openssl_version_text()})")
    print(f"{'':34}{'sdk':>10}{'reference':>12}{'ratio':>8}  (goal)")

    def row(name, sdk_v, ref_v, goal):
        print(f"{name:34}{sdk_v:10.1f}{ref_v:12.1f}{sdk_v / ref_v:8.2f}  (≤ {goal})")

    row("CPU µs/query vs plain Python", s["query_cpu_us"], p["query_cpu_us"], 0.25)
    row("CPU µs/order - 1 sig vs plain", s["order_cpu_us"] - sig_us, p["order_cpu_us"], 0.25)
    row("query round trip µs vs bare C++", s["query_rt_us"][0], bare["query"]["median_us"], 1.5)
    row("order round trip µs vs bare+sig", s["order_rt_us"][0], bare["order"]["median_us"], 1.1)
    row("push to callback µs vs bare recv", s["push_us"][0] / 1e3, bare["push"]["median_us"], 1.5)
    print(f"(SDK order CPU {s['order_cpu_us']:.1f} µs; p99 query {s['query_rt_us'][1]:.1f} µs, "
          f"order {s['order_rt_us'][1]:.1f} µs, push {s['push_us'][1] / 1e3:.1f} µs; "
          f"bare client CPU µs/query {bare['query']['cpu_us_per_call']:.1f}, /signed order "
          f"{bare['order']['cpu_us_per_call']:.1f}, plain rt query "
          f"{p['query_rt_us'][0]:.1f} µs)")
    mem = s["memory_kib"]
    print(f"memory RSS: {mem[0] / 1024:.1f} MiB before, {mem[1] / 1024:.1f} after 1,000 orders, "
          f"{mem[2] / 1024:.1f} after {args.memory_orders:,} (peak {mem[3] / 1024:.1f} → {mem[4] / 1024:.1f})")
    print(f"idle logged-in session: {s['idle_cpu_ms'][0]:.1f} ms CPU over {s['idle_cpu_ms'][1]:.1f} s; "
          f"CoreSDK() ready in {s['ready_ms']:.1f} ms")


if __name__ == "__main__":
    main()
