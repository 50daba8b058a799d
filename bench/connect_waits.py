"""How soon each wait of a connect that comes before its handshake ends at Ctrl-C and at a logout from
another thread, against the promise: half a second.

    python3 bench/connect_waits.py [--runs 20] [--stalled-lookup PATH]

The waits: the old line's drain (a logout left it waiting for a gateway that answers nothing), the name
lookup (a preloaded library stalls the lookups of "*.lookup.test"; the test build makes it as
libvorel_stalled_lookup.so beside the test kit, found there when the kit imports), and the upgrade (the
gateway accepts the connection and never answers). Each run is a login after a logout in a child
interpreter, which stamps its interruption and the login's return. Needs the module installed
(`pip install .`). Prints the median and the worst of each figure.
"""
import argparse
import contextlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import textwrap
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))

from fake_gateway.certs import TestPki  # noqa: E402
from fake_gateway.raw_gateway import RawGateway  # noqa: E402

PROMISE = 0.5
CLOSED = "Unable to make method calls because underlying connection is closed"
WAITS = ("drain", "lookup", "upgrade")
INTERRUPTS = ("ctrl_c", "logout")

CHILD = textwrap.dedent("""
    import ctypes, dis, json, os, signal, sys, threading, time
    import _vorel_qon as m

    url, wait, interrupt, p12, library = {args!r}
    sdk = m.CoreSDK(url=url)
    assert sdk.login("A123456789", "pw", p12).is_success
    assert sdk.logout() is True
    if wait == "lookup":
        stall = ctypes.CDLL(library)
        stall.vorel_stall_lookups.argtypes = [ctypes.c_double]
        stall.vorel_wait_stalled.argtypes = [ctypes.c_int, ctypes.c_double]
        stall.vorel_stall_lookups(8.0)
    state = {{}}

    def log_in():
        return sdk.login("A123456789", "pw", p12)

    in_call = [i.offset for i in dis.get_instructions(log_in) if i.opname.startswith("CALL")][-1]
    main = threading.main_thread().ident

    def inside_login():
        frame = sys._current_frames().get(main)
        return frame is not None and frame.f_code is log_in.__code__ and frame.f_lasti == in_call

    def interrupt_the_connect():
        end = time.monotonic() + 30
        if wait == "drain":
            while not inside_login() and time.monotonic() < end:
                time.sleep(0.001)
        elif wait == "lookup":
            stall.vorel_wait_stalled(1, 30)
        else:
            while not os.path.exists("stalled") and time.monotonic() < end:  # made once the gateway holds it
                time.sleep(0.001)
        state["interrupted"] = time.monotonic()
        if interrupt == "ctrl_c":
            os.kill(os.getpid(), signal.SIGINT)
        else:
            sdk.logout()
            state["logout_returned"] = time.monotonic()

    signal.signal(signal.SIGINT, signal.default_int_handler)
    helper = threading.Thread(target=interrupt_the_connect)
    helper.start()
    try:
        state["outcome"] = log_in().message
    except KeyboardInterrupt:
        state["outcome"] = "KeyboardInterrupt"
    state["returned"] = time.monotonic()
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    helper.join(30)
    with open("state.json", "w") as f:
        json.dump(state, f)
    os._exit(0)  # the old line may still drain; its end is not measured here
""")


def one_run(wait, interrupt, p12, library, folder):
    # The silent gateway answers neither the stop's ping nor the close: the old line drains for seconds.
    options = dict(mode="silent", pushes=0) if wait == "drain" else dict(mode="flood", trigger="none")
    if wait == "upgrade":
        options.update(stall_from=1, stalls=1)
    with RawGateway(os.path.join(folder, "gateway.log"), **options) as gateway:
        url = gateway.url.replace("127.0.0.1", "gateway.lookup.test") if wait == "lookup" else gateway.url
        stalled = os.path.join(folder, "stalled")
        with contextlib.suppress(FileNotFoundError):
            os.remove(stalled)
        if wait == "upgrade":
            def tell_the_child():
                with contextlib.suppress(TimeoutError):
                    gateway.wait_for("stalled", timeout=30)
                    open(stalled, "w").close()

            threading.Thread(target=tell_the_child, daemon=True).start()
        env = dict(os.environ)
        if wait == "lookup":
            env["LD_PRELOAD"] = " ".join(filter(None, [env.get("LD_PRELOAD"), library]))
        script = CHILD.format(args=(url, wait, interrupt, p12, library))
        done = subprocess.run([sys.executable, "-c", script], cwd=folder, env=env, capture_output=True, text=True,
                              timeout=120)
        if done.returncode != 0:
            raise SystemExit(f"the child failed ({done.returncode}): {done.stderr[-2000:]}")
        with open(os.path.join(folder, "state.json")) as f:
            state = json.load(f)
    expected = "KeyboardInterrupt" if interrupt == "ctrl_c" else CLOSED
    if state["outcome"] != expected:
        raise SystemExit(f"{wait}, {interrupt}: the login ended with {state['outcome']!r}, not {expected!r}")
    took = state["returned"] - state["interrupted"]
    if interrupt == "logout":
        took = max(took, state["logout_returned"] - state["interrupted"])
    return took


def stalled_lookup_library(given):
    if given:
        return given
    with contextlib.suppress(ImportError):
        import _vorel_testkit
        found = os.path.join(os.path.dirname(_vorel_testkit.__file__), "libvorel_stalled_lookup.so")
        if os.path.exists(found):
            return found
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--stalled-lookup", help="the library that stalls name lookups (built with the tests)")
    args = parser.parse_args()
    library = stalled_lookup_library(args.stalled_lookup)
    with tempfile.TemporaryDirectory() as folder:
        pki = TestPki()
        p12 = pki.user_cert("A123456789").p12_path
        print(f"promise: each wait ends within {PROMISE:.1f} s of the interruption (for a logout: the login's "
              f"return and the logout's, whichever is later); {args.runs} runs per row")
        for wait in WAITS:
            if wait == "lookup" and not library:
                print("lookup: skipped, no stalled-lookup library (build the tests, or give --stalled-lookup)")
                continue
            for interrupt in INTERRUPTS:
                took = [one_run(wait, interrupt, p12, library, folder) for _ in range(args.runs)]
                print(f"{wait:<8} {interrupt:<7} median {statistics.median(took):6.3f} s  worst {max(took):6.3f} s")


if __name__ == "__main__":
    main()
