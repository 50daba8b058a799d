"""Client CPU and latency of the SDK, each as a ratio against a reference measured in the same run:

- CPU per unsigned query and per signed order (process CPU over all threads / calls) against a plain
  Python client (`websockets`) replaying the SDK's own captured texts; for orders, one RSA signature's CPU
  is subtracted from the SDK's figure first.
- Round trip of a query and an order against a bare C++ WebSocket client replaying the same texts;
  for orders the bare client signs each text first, with the SDK's library (the system OpenSSL), the
  test user's key and the same signed bytes, and that signature's mean CPU is the one subtracted above.
  Python's `cryptography` (its own OpenSSL) signs at another speed: both figures are printed.
- Push to callback: gateway's send to the Python callable, against the bare client's receive of the
  same pushes, both connected at once.
- Memory over 10,000 orders, an idle session's CPU, and how long CoreSDK() takes to be ready.

Every client runs in a process of its own against the C++ gateway (bench_gateway). The machine's speed
drifts, so the clients take turns in rounds (the turn rotating) and each ratio is the median of the
rounds' ratios. The bare client's own ratio against the same reference is printed beside the CPU rows:
it is the floor any client pays for a socket round trip here.

    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOREL_BUILD_BENCH=ON
    cmake --build build/bench -j4 --target bench_gateway bench_bare_client _vorel_qon
    PYTHONPATH=build/bench/binding python3 bench/ratios.py [--calls 5000] [--rounds 10] [--pushes 2000]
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
# Each client process takes blocks named on its standard input ("query N", "order N") and answers each
# with one "RESULT {...}" line, so the driver can interleave the clients round by round: a block of one
# client never runs at a different time of the machine's day than its reference's.
def timed_block(fn, n):
    samples = []
    c0 = cpu_seconds()
    for _ in range(n):
        t = time.perf_counter_ns()
        fn()
        samples.append(time.perf_counter_ns() - t)
    return {"cpu_us": (cpu_seconds() - c0) * 1e6 / n, "rt_us": [v / 1e3 for v in quantiles(samples)]}


def run_sdk(args):
    proto_out = os.fdopen(os.dup(1), "w", buffering=1)
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)  # the SDK writes its log lines to standard output
    os.chdir(tempfile.mkdtemp(prefix="vorel-bench-"))
    import _vorel_qon as m

    def say(text):
        proto_out.write(text + "\n")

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

    calls = {"query": query, "order": place}
    for fn, warm in ((query, 500), (place, 200)):
        for _ in range(warm):
            fn()
    say("READY " + json.dumps({"ready_ms": ready_ms}))  # the texts can be captured now

    for line in sys.stdin:
        command, n = line.split()
        n = int(n)
        if command in calls:
            say("RESULT " + json.dumps(timed_block(calls[command], n)))
        elif command == "push":
            import threading
            got, done = [], threading.Event()

            def on_filled(message, fill):
                got.append(time.perf_counter_ns() - int(fill.filled_no))
                if len(got) == n:
                    done.set()

            sdk.set_on_filled(on_filled)
            say("PUSHREADY")
            assert done.wait(60), f"{len(got)} of {n} pushes arrived"
            sdk.set_on_filled(lambda message, fill: None)
            say("RESULT " + json.dumps({"push_us": quantiles(got)}))
        elif command == "finish":
            out = {}
            rss0, max0 = rss_kib(), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
            rss1 = rss0
            for i in range(n):
                place()
                if i == min(n, 1000) - 1:
                    rss1 = rss_kib()
            out["memory_kib"] = [rss0, rss1, rss_kib(), max0, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss]
            c0, w0 = cpu_seconds(), time.monotonic()
            time.sleep(args.idle_seconds)
            out["idle_cpu_ms"] = [(cpu_seconds() - c0) * 1e3, time.monotonic() - w0]
            sdk.logout()
            say("RESULT " + json.dumps(out))
            return


# -- the plain Python client's process ----------------------------------------------------------------------
def run_plain(args):
    from websockets.sync.client import connect
    texts = json.load(open(args.capture))
    with connect(f"ws://127.0.0.1:{args.port}/TASP/XCPXWS", max_size=2**24) as ws:
        def caller(text):
            def call():
                ws.send(text)
                reply = ws.recv()
                header, end = json.JSONDecoder().raw_decode(reply)
                json.loads(reply[end:])
            return call

        calls = {"query": caller(texts["XCPRecover"]), "order": caller(texts["SetXBFTXOrd"])}
        warm = set()
        print("READY", flush=True)
        for line in sys.stdin:
            command, n = line.split()
            if command not in warm:
                warm.add(command)
                for _ in range(500):
                    calls[command]()
            print("RESULT " + json.dumps(timed_block(calls[command], int(n))), flush=True)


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


def pinned(cpus):
    """A preexec_fn that keeps a process (and every thread it starts) on `cpus`, or None when unpinned."""
    if not cpus:
        return None
    return lambda: os.sched_setaffinity(0, cpus)


class Client:
    """A client process that answers each block named on its standard input with one "RESULT" line."""

    def __init__(self, argv, cpus, result_prefix="RESULT "):
        self.result_prefix = result_prefix
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                                     preexec_fn=pinned(cpus))
        line = self.proc.stdout.readline().strip()
        if not line.startswith("READY"):
            raise SystemExit(f"{os.path.basename(argv[1] if argv[0] == sys.executable else argv[0])} "
                             f"did not start: {line!r}")
        self.ready_line = line

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def expect(self, prefix):
        line = self.proc.stdout.readline().strip()
        if not line.startswith(prefix):
            raise SystemExit(f"expected {prefix!r}, got {line!r}")
        return line[len(prefix):]

    def block(self, command):
        self.send(command)
        return json.loads(self.expect(self.result_prefix))

    def end(self):
        self.proc.stdin.close()
        self.proc.wait(30)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("role", nargs="?", default="driver", choices=["driver", "sdk", "plain"])
    ap.add_argument("--calls", type=int, default=5000, help="calls of each kind per client, over all rounds")
    ap.add_argument("--rounds", type=int, default=10)
    ap.add_argument("--pushes", type=int, default=2000)
    ap.add_argument("--memory-orders", type=int, default=10_000)
    ap.add_argument("--idle-seconds", type=float, default=5.0)
    ap.add_argument("--port"), ap.add_argument("--p12"), ap.add_argument("--cert-pass")
    ap.add_argument("--capture")
    ap.add_argument("--no-pin", action="store_true", help="let the scheduler place the gateway and the clients")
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
    # Where threads wake matters more than anything else here: a wake-up on the waker's own processor is a
    # few microseconds, one on another (idle) processor of a virtual machine tens. The gateway gets a
    # processor of its own and the clients the others, so every client pays the cross-processor wake-up,
    # as it would with a gateway on another machine.
    cpus = sorted(os.sched_getaffinity(0))
    gateway_cpus, client_cpus = (cpus[:1], cpus[1:]) if len(cpus) >= 3 and not args.no_pin else ([], [])
    gw = subprocess.Popen([os.path.join(bins, "bench_gateway"), replies_path], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, text=True, bufsize=1, preexec_fn=pinned(gateway_cpus))

    def gateway(command):
        gw.stdin.write(command + "\n")
        gw.stdin.flush()
        assert gw.stdout.readline().strip() == "OK"

    per_block = max(1, args.calls // args.rounds)
    clients = []
    try:
        port = gw.stdout.readline().split()[1]
        me = [sys.executable, os.path.abspath(__file__)]
        sdk = Client(me + ["sdk", "--port", port, "--p12", user.p12_path, "--cert-pass", user.password,
                           "--idle-seconds", str(args.idle_seconds)], client_cpus)
        clients.append(sdk)
        ready_ms = json.loads(sdk.ready_line.split(" ", 1)[1])["ready_ms"]
        capture = os.path.join(work, "capture.json")
        gateway("capture " + capture)
        texts = json.load(open(capture))
        signed_bytes = signed_part(texts["SetXBFTXOrd"], user)
        key_pem = write_private(os.path.join(work, "user-key.pem"),
                                user.key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                       serialization.NoEncryption()))
        signed_path = write_private(os.path.join(work, "signed.bin"), signed_bytes)
        paths = []
        for oprn in ("XCPRecover", "SetXBFTXOrd"):
            paths.append(os.path.join(work, oprn + ".txt"))
            open(paths[-1], "w").write(texts[oprn])

        plain = Client(me + ["plain", "--port", port, "--capture", capture], client_cpus)
        clients.append(plain)
        bare = Client([os.path.join(bins, "bench_bare_client"), port, "serve", *paths, key_pem, signed_path],
                      client_cpus, result_prefix="")
        clients.append(bare)

        # Round by round, each client in turn (the turn rotating), so slow spells of the machine fall on
        # all three alike; a ratio is taken per round and the rounds' median is reported.
        rounds = []
        for r in range(args.rounds):
            got = {}
            for kind, bare_command in (("query", "rt"), ("order", "rt-signed")):
                turn = [("sdk", sdk, kind), ("plain", plain, kind), ("bare", bare, bare_command)]
                for name, client, command in turn[r % 3:] + turn[:r % 3]:
                    got[name, kind] = client.block(f"{command} {per_block}")
            rounds.append(got)
        for c in (plain, bare):
            c.end()
            clients.remove(c)

        # The same pushes reach the SDK and the bare client at once.
        sdk.send(f"push {args.pushes}")
        sdk.expect("PUSHREADY")
        bare_push = subprocess.Popen([os.path.join(bins, "bench_bare_client"), port, "push", str(args.pushes)],
                                     stdout=subprocess.PIPE, text=True, preexec_fn=pinned(client_cpus))
        assert bare_push.stdout.readline().strip() == "READY"
        time.sleep(0.2)
        gateway(f"push {args.pushes} 300")
        sdk_push = json.loads(sdk.expect("RESULT "))["push_us"]
        bare_push_us = json.loads(bare_push.stdout.read())
        bare_push.wait(10)

        finish = sdk.block(f"finish {args.memory_orders}")
        sdk.end()
        clients.clear()

        signing = []
        for _ in range(300):
            t = time.perf_counter_ns()
            user.key.sign(signed_bytes, padding.PKCS1v15(), hashes.SHA1())
            signing.append(time.perf_counter_ns() - t)
        py_sig_us = statistics.median(signing) / 1e3
    finally:
        for c in clients:
            c.proc.kill()
        gw.stdin.close()
        gw.wait(10)

    def across(fn):
        return [fn(g) for g in rounds]

    sig_cpu = across(lambda g: g["bare", "order"]["sign_cpu_us"])
    sig_wall = across(lambda g: g["bare", "order"]["sign_median_us"])
    print(f"{args.rounds} rounds of {per_block} calls of each kind per client, {args.pushes} pushes; one RSA-"
          f"{user.key.key_size} SHA-1 signature of the order with {rounds[0]['bare', 'order']['library']} "
          f"(the SDK's), in the bare client's loop: {statistics.median(sig_cpu):.1f} µs CPU (mean, subtracted "
          f"below), {statistics.median(sig_wall):.1f} µs wall (median); alone with Python's cryptography "
          f"({crypto_backend.openssl_version_text()}): {py_sig_us:.1f} µs")
    print("Figures are medians over the rounds; the ratio is the median of the rounds' ratios [their range].")
    print("Goals are relative to the bare C++ client, the floor: the CPU rows compare the SDK with the bare "
          "client's own figure (the \"sdk vs bare\" column), the others are already against it.")
    print(f"{'':34}{'sdk':>9}{'reference':>11}{'ratio':>7}  {'[range]':<13}{'goal':<12}{'bare C++ alone':>14}"
          f"{'sdk vs bare':>13}")

    def row(name, sdk_of, ref_of, goal, floor_of=None):
        sdk_v, ref_v = across(sdk_of), across(ref_of)
        ratios_ = [a / b for a, b in zip(sdk_v, ref_v)]
        floor = vs_bare = ""
        if floor_of:
            floor_v = across(floor_of)
            floor = f"{statistics.median([f / b for f, b in zip(floor_v, ref_v)]):14.2f}"
            vs_bare = f"{statistics.median([a / f for a, f in zip(sdk_v, floor_v)]):13.2f}"
        print(f"{name:34}{statistics.median(sdk_v):9.1f}{statistics.median(ref_v):11.1f}"
              f"{statistics.median(ratios_):7.2f}  [{min(ratios_):.2f}–{max(ratios_):.2f}]".ljust(76) +
              f"{goal:<12}{floor}{vs_bare}")

    row("CPU µs/query vs plain Python", lambda g: g["sdk", "query"]["cpu_us"],
        lambda g: g["plain", "query"]["cpu_us"], "≤ 1.5× bare", lambda g: g["bare", "query"]["cpu_us_per_call"])
    row("CPU µs/order - 1 sig vs plain", lambda g: g["sdk", "order"]["cpu_us"] - g["bare", "order"]["sign_cpu_us"],
        lambda g: g["plain", "order"]["cpu_us"], "≤ 1.5× bare",
        lambda g: g["bare", "order"]["cpu_us_per_call"] - g["bare", "order"]["sign_cpu_us"])
    row("query round trip µs vs bare C++", lambda g: g["sdk", "query"]["rt_us"][0],
        lambda g: g["bare", "query"]["median_us"], "≤ 1.2")
    row("order round trip µs vs bare+sig", lambda g: g["sdk", "order"]["rt_us"][0],
        lambda g: g["bare", "order"]["median_us"], "≤ 1.1")
    print(f"{'push to callback µs vs bare recv':34}{sdk_push[0] / 1e3:9.1f}{bare_push_us['median_us']:11.1f}"
          f"{sdk_push[0] / 1e3 / bare_push_us['median_us']:7.2f}  (the same pushes, received at once)".ljust(76)
          + "≤ 1.3")
    print(f"(\"bare C++ alone\": the bare client's own figure against the same reference. SDK order CPU "
          f"{statistics.median(across(lambda g: g['sdk', 'order']['cpu_us'])):.1f} µs; p99 query "
          f"{statistics.median(across(lambda g: g['sdk', 'query']['rt_us'][1])):.1f} µs, order "
          f"{statistics.median(across(lambda g: g['sdk', 'order']['rt_us'][1])):.1f} µs, push "
          f"{sdk_push[1] / 1e3:.1f} µs; plain round trip query "
          f"{statistics.median(across(lambda g: g['plain', 'query']['rt_us'][0])):.1f} µs)")
    mem = finish["memory_kib"]
    print(f"memory RSS: {mem[0] / 1024:.1f} MiB before, {mem[1] / 1024:.1f} after 1,000 orders, "
          f"{mem[2] / 1024:.1f} after {args.memory_orders:,} (peak {mem[3] / 1024:.1f} → {mem[4] / 1024:.1f})")
    print(f"idle logged-in session: {finish['idle_cpu_ms'][0]:.1f} ms CPU over {finish['idle_cpu_ms'][1]:.1f} s; "
          f"CoreSDK() ready in {ready_ms:.1f} ms")


if __name__ == "__main__":
    main()
