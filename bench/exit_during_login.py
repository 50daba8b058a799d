"""How often a script that ends while its daemon threads log in (loading the key, signing, opening TLS
lines) ends with its own status, against how often it dies of a signal or hangs.

    python3 bench/exit_during_login.py [--runs 100] [--scenarios abc] [--python PATH] [--plain]

Scenarios, each script ending with sys.exit(3) 0.3 s after its threads are under way:
  a  four daemon threads, each with a logged-in session of its own, call login() again and again
  b  one daemon thread makes a session, logs in and drops it, in a loop
  c  one daemon thread logs in and out, in a loop
The gateway runs in a process of its own, over wss unless --plain. Needs the module importable by the
interpreter given (`pip install .`, or PYTHONPATH set to a build's binding folder). Prints, per scenario,
how many runs ended with the script's status, with another status, by a signal (which ones), or hung
(killed after --timeout seconds).
"""
import argparse
import collections
import json
import os
import signal
import subprocess
import sys
import tempfile
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
STATUS = 3

PREAMBLE = """
import sys, threading, time
import _vorel_qon as m
URL, PID, P12, PASS = {url!r}, {pid!r}, {p12!r}, {cert_pass!r}
def logged_in():
    sdk = m.CoreSDK(url=URL)
    result = sdk.login(PID, "pw", P12, PASS)
    assert result.is_success, result.message
    return sdk
"""

SCENARIOS = {
    "a": ("four sessions log in again and again", """
        started = threading.Barrier(5)
        def relogin():
            sdk = logged_in()
            started.wait()
            while True:
                sdk.login(PID, "pw", P12, PASS)
        for _ in range(4):
            threading.Thread(target=relogin, daemon=True).start()
        started.wait(60)
    """),
    "b": ("one thread makes, logs in and drops a session", """
        started = threading.Event()
        def churn():
            while True:
                sdk = logged_in()
                del sdk
                started.set()
        threading.Thread(target=churn, daemon=True).start()
        started.wait(60)
    """),
    "c": ("one thread logs in and out", """
        started = threading.Event()
        def in_and_out():
            sdk = m.CoreSDK(url=URL)
            while True:
                sdk.login(PID, "pw", P12, PASS)
                sdk.logout()
                started.set()
        threading.Thread(target=in_and_out, daemon=True).start()
        started.wait(60)
    """),
}

ENDING = f"""
time.sleep(0.3)
sys.exit({STATUS})
"""


def one_run(python, script, folder, env, timeout):
    """"status", "other N", "signal NAME" or "hung"."""
    proc = subprocess.Popen([python, "-c", script], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return "hung", b""
    if proc.returncode == STATUS:
        return "status", err
    if proc.returncode < 0:
        return f"signal {signal.Signals(-proc.returncode).name}", err
    return f"other {proc.returncode}", err


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=100)
    parser.add_argument("--scenarios", default="abc")
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("--plain", action="store_true", help="serve plain ws instead of wss")
    args = parser.parse_args()

    gateway_args = [sys.executable, os.path.join(HERE, "gateway_process.py")] + ([] if args.plain else ["--tls"])
    gw = subprocess.Popen(gateway_args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        info = json.loads(gw.stdout.readline())
        env = dict(os.environ, SSL_CERT_FILE=info["ca"])
        preamble = PREAMBLE.format(url=info["url"], pid=info["personal_id"], p12=info["p12"],
                                   cert_pass=info["cert_pass"])
        print(f"{args.python} against {info['url']}; {args.runs} runs per scenario")
        for key in args.scenarios:
            what, body = SCENARIOS[key]
            script = preamble + textwrap.dedent(body) + ENDING
            outcomes = collections.Counter()
            sample = {}
            with tempfile.TemporaryDirectory() as folder:  # the SDK's log folder goes here
                for _ in range(args.runs):
                    outcome, err = one_run(args.python, script, folder, env, args.timeout)
                    outcomes[outcome] += 1
                    if outcome != "status":
                        sample.setdefault(outcome, err.decode(errors="replace")[-400:])
            crashed = sum(n for o, n in outcomes.items() if o.startswith("signal"))
            print(f"({key}) {what:<46} own status {outcomes['status']:4}  crashed {crashed:4}"
                  f"  hung {outcomes['hung']:4}  " + "  ".join(f"{o}: {n}" for o, n in sorted(outcomes.items())
                                                              if o != "status"))
            for outcome, err in sample.items():
                if err.strip():
                    print(f"    first {outcome}: ...{err.strip()[-300:]}")
    finally:
        gw.stdin.close()
        gw.wait(10)


if __name__ == "__main__":
    main()
