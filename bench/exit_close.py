"""When a script ends with sessions open, how long after its end each line's close reaches the gateway and
the process ends, against the promise: the close's bound plus 0.2 s.

    python3 bench/exit_close.py [--runs 20]

Two open lines, one of them polled by a daemon thread; the gateway either answers nothing (each close
goes at its bound) or answers everything (each close goes at once). Needs the module installed
(`pip install .`). Prints the median and the worst of each figure.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))

from fake_gateway.certs import TestPki  # noqa: E402
from fake_gateway.raw_gateway import RawGateway  # noqa: E402

CLOSE_BOUND = 2.0
PROMISE = CLOSE_BOUND + 0.2


def one_exit(mode, p12_path, folder):
    with RawGateway(os.path.join(folder, "gateway.log"), mode=mode, pushes=0) as gateway:
        script = textwrap.dedent(f"""
            import threading, time
            import _vorel_qon as m
            sessions = []
            for _ in range(2):
                sdk = m.CoreSDK(url={gateway.url!r})
                result = sdk.login("A123456789", "pw", {p12_path!r})
                assert result.is_success, result.message
                sessions.append((sdk, result.data[0]))
            def poll():
                sdk, acc = sessions[0]
                while True:
                    sdk.accounting.inventories(acc)
            if {mode == "answer"!r}:
                threading.Thread(target=poll, daemon=True).start()
                time.sleep(0.2)
            with open("end", "w") as out:  # the SDK's log lines share standard output
                out.write(repr(time.monotonic()))
        """)
        done = subprocess.run([sys.executable, "-c", script], cwd=folder, capture_output=True, text=True,
                              timeout=60)
        ended = time.monotonic()
        if done.returncode != 0:
            raise SystemExit(f"the script failed ({done.returncode}): {done.stderr[-2000:]}")
        with open(os.path.join(folder, "end")) as mark:
            end = float(mark.read())
        gateway.wait_for("gone", count=2)
        closes = [e["at"] for e in gateway.events if e["event"] == "close"]
        if len(closes) != 2:
            raise SystemExit(f"{len(closes)} of 2 closes reached the gateway")
        return max(closes) - end, ended - end


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        pki = TestPki()
        p12 = pki.user_cert("A123456789").p12_path
        print(f"promise: each close within {PROMISE:.1f} s of the script's end; {args.runs} runs per row")
        for mode, what in (("silent", "gateway answers nothing"), ("answer", "gateway answers, a thread polls")):
            closes, ends = zip(*(one_exit(mode, p12, folder) for _ in range(args.runs)))
            print(f"{what:<34} last close  median {statistics.median(closes):6.3f} s  worst {max(closes):6.3f} s"
                  f"   process end  median {statistics.median(ends):6.3f} s  worst {max(ends):6.3f} s")


if __name__ == "__main__":
    main()
