"""How scripts end when a thread of theirs is inside an SDK call at the end, run after run: each must end
with its own status, never with a signal, never hang.

    python3 bench/exit_inside_a_call.py [--runs 10] [--children-runs 20] [--timing-runs 5]

- python inside a call: a daemon thread calls `batch_place_order` with a list whose iterator sleeps
  before it yields; the script ends meanwhile (status 3), its finalization kept busy by a module that only
  `sys.modules` holds. Counts runs that ended with 3, runs that ended otherwise (any other exit status
  or a signal; each is printed with the tail of its standard error), and runs not ended 30 s after they
  started (login included; killed then with their process group).
- a child forked inside a callable: pushes flood for 3 s; the callable forks on each of the first five,
  and child i calls `sys.exit(10 + i)` at once. Once the call that set off the flood has returned, the
  parent reaps its children in the order they were forked, with one deadline for all of them 10 s after
  the reaping began: counts children not reaped by then (killed then) and those reaped with anything but
  exit status 10 + i (another status or a signal).
- how fast a quiet child ends: the login's event callable forks five children in turn, each calling
  `sys.exit(0)` at once, and reaps each before the next; prints the median time from fork to reaping of
  each run's children, in milliseconds (`--timing-runs`; 0 skips it). To compare two builds, alternate
  runs of `--runs 0 --children-runs 0 --timing-runs 1` between their PYTHONPATHs.

Needs the module importable (installed, or its build folder on PYTHONPATH); runs the interpreter that
runs it.
"""
import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))

from fake_gateway.certs import TestPki  # noqa: E402
from fake_gateway.raw_gateway import RawGateway  # noqa: E402

PID = "A123456789"
INVENTORIES = "WktXBFTXAcc"


def run(script, folder, timeout):
    """The script's exit status, a negative signal number, or None when it was killed for hanging."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(os.path.abspath(p) for p in sys.path if p))
    proc = subprocess.Popen([sys.executable, "-c", script], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return None, b""
    return proc.returncode, err


def python_inside_a_call(p12, folder):
    with RawGateway(os.path.join(folder, "gateway.log"), mode="answer") as gateway:
        script = textwrap.dedent(f"""
            import sys, threading, time, types
            import _vorel_qon as m
            sdk = m.CoreSDK(url={gateway.url!r})
            result = sdk.login({PID!r}, "pw", {p12!r})
            assert result.is_success, result.message
            acc = result.data[0]
            order = m.Order(m.BSAction.Buy, "2330", 1000, m.MarketType.Common, m.PriceType.Limit,
                            m.TimeInForce.ROD, m.OrderType.Stock, "500")
            inside = threading.Event()
            class Orders:
                def __len__(self):
                    return 1
                def __getitem__(self, i):
                    return order
                def __iter__(self):
                    def items():
                        inside.set()
                        time.sleep(0.5)
                        yield order
                    return items()
            class SlowTeardown:
                def __del__(self, sleep=time.sleep):
                    sleep(1)
            sys.modules["slow_teardown"] = types.ModuleType("slow_teardown")
            sys.modules["slow_teardown"].slow = SlowTeardown()
            threading.Thread(target=lambda: sdk.stock.batch_place_order(acc, Orders()), daemon=True).start()
            assert inside.wait(30)
            sys.exit(3)
        """)
        status, err = run(script, folder, 30)
        return status, err


def children_forked_in_a_callable(p12, folder):
    with RawGateway(os.path.join(folder, "gateway.log"), mode="flood", trigger=INVENTORIES, seconds=3.0,
                    pushes=1_000_000) as gateway:
        script = textwrap.dedent(f"""
            import json, os, sys, time, warnings
            warnings.simplefilter("ignore", DeprecationWarning)
            import _vorel_qon as m
            PARENT = os.getpid()
            children = []
            def on_filled(message, record):
                if os.getpid() != PARENT or len(children) >= 5:
                    return
                pid = os.fork()
                if pid == 0:
                    sys.exit(10 + len(children))
                children.append(pid)
            sdk = m.CoreSDK(url={gateway.url!r})
            sdk.set_on_filled(on_filled)
            result = sdk.login({PID!r}, "pw", {p12!r})
            assert result.is_success, result.message
            sdk.accounting.inventories(result.data[0])
            alive, wrong = 0, 0
            deadline = time.monotonic() + 10
            for i, pid in enumerate(children):
                while True:
                    done, code = os.waitpid(pid, os.WNOHANG)
                    if done:
                        wrong += not (os.WIFEXITED(code) and os.WEXITSTATUS(code) == 10 + i)
                        break
                    if time.monotonic() > deadline:
                        os.kill(pid, 9)
                        os.waitpid(pid, 0)
                        alive += 1
                        break
                    time.sleep(0.02)
            with open("children.json", "w") as out:
                json.dump({{"children": len(children), "alive": alive, "wrong": wrong}}, out)
        """)
        status, err = run(script, folder, 90)
        if status != 0:
            raise SystemExit(f"the forking script failed ({status}): {err[-2000:].decode(errors='replace')}")
        with open(os.path.join(folder, "children.json")) as got:
            return json.load(got)


def quiet_child_end_times(p12, folder):
    """Fork to reaping of five children forked inside a callable, in seconds."""
    with RawGateway(os.path.join(folder, "gateway.log"), mode="answer") as gateway:
        script = textwrap.dedent(f"""
            import json, os, sys, threading, time, warnings
            warnings.simplefilter("ignore", DeprecationWarning)
            import _vorel_qon as m
            took, done = [], threading.Event()
            def on_event(code, text):
                if code != "200" or done.is_set():
                    return
                for _ in range(5):
                    forked = time.monotonic()
                    pid = os.fork()
                    if pid == 0:
                        sys.exit(0)
                    _, status = os.waitpid(pid, 0)
                    took.append(time.monotonic() - forked if status == 0 else None)
                done.set()
            sdk = m.CoreSDK(url={gateway.url!r})
            sdk.set_on_event(on_event)
            result = sdk.login({PID!r}, "pw", {p12!r})
            assert result.is_success, result.message
            assert done.wait(60)
            with open("took.json", "w") as out:
                json.dump(took, out)
        """)
        status, err = run(script, folder, 90)
        if status != 0:
            raise SystemExit(f"the timing script failed ({status}): {err[-2000:].decode(errors='replace')}")
        with open(os.path.join(folder, "took.json")) as got:
            took = json.load(got)
        if None in took:
            raise SystemExit(f"a quiet child ended with another status than 0: {took}")
        return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--children-runs", type=int, default=20)
    parser.add_argument("--timing-runs", type=int, default=5)
    args = parser.parse_args()
    print(f"Python {sys.version.split()[0]}")
    with tempfile.TemporaryDirectory() as folder:
        p12 = TestPki().user_cert(PID).p12_path
        ended, otherwise, hung = 0, 0, 0
        for _ in range(args.runs):
            status, err = python_inside_a_call(p12, folder)
            if status == 3:
                ended += 1
            elif status is None:
                hung += 1
            else:
                otherwise += 1
                print(f"  ended with {status}: {err[-300:].decode(errors='replace')}")
        if args.runs:
            print(f"python inside a call: {ended} of {args.runs} ended with their status, {otherwise} otherwise, "
                  f"{hung} hung")
        children = alive = wrong = 0
        for _ in range(args.children_runs):
            got = children_forked_in_a_callable(p12, folder)
            children += got["children"]
            alive += got["alive"]
            wrong += got["wrong"]
        if args.children_runs:
            print(f"children forked in a callable: {alive} of {children} still alive after 10 s, "
                  f"{wrong} ended with another status than their own")
        for _ in range(args.timing_runs):
            took = sorted(quiet_child_end_times(p12, folder))
            print(f"a quiet child, fork to reaping: median {took[len(took) // 2] * 1000:.2f} ms "
                  f"({took[0] * 1000:.2f}-{took[-1] * 1000:.2f})")


if __name__ == "__main__":
    main()
