"""The logger as a user meets it: dated files under ./log and standard output, routed by target."""
import base64
import datetime
import queue
import re
import textwrap
import time

import _vorel_qon as m
from child_process import forks_beside_allocating_threads, run_python
from fake_gateway import FakeGateway
from first_event import callable_set_first
from log_reading import read_logged

TIME = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.(\d{3}|\d{6}|\d{9}))? [+-]\d\d:\d\d"
LEVEL = r"(ERROR|WARN|INFO|DEBUG)"


def wait_until(predicate, timeout=10):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def read(log_dir, name, skip=0):
    m._flush_log()
    path = log_dir / f"{name}.log.{datetime.date.today():%Y%m%d}"
    lines = path.read_text(encoding="utf-8").splitlines() if path.exists() else []
    return path, lines[skip:]


def test_files_stdout_routing_and_modes(log_dir, capfd, monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)  # the folder stays the one made at the first set-up
    read_logged(capfd)  # before counting: a record reaches its file before standard output
    earlier = {name: len(read(log_dir, name)[1]) for name in ("program", "client", "notify")}
    with FakeGateway() as gw:
        got = queue.Queue()
        with callable_set_first():
            sdk = m.CoreSDK(url=gw.url)
            sdk.set_on_event(lambda code, message: got.put(code))
        assert got.get(timeout=10) == "100"
        gw.wait_for_connections(1)  # a push goes only to connections the gateway has registered
        gw.push("XBFTXORD", {"marker": "push-seen"})
        assert wait_until(lambda: any("push-seen" in line for line in read(log_dir, "notify", earlier["notify"])[1]))
        sdk.login("A123456789", "pw", str(tmp_path / "missing.p12"))  # an entry line under "client"
        del sdk
    out = read_logged(capfd).out.splitlines()
    assert not any((tmp_path / "log").iterdir())  # made again by the later set-up, which then steps back

    assert log_dir.stat().st_mode & 0o777 == 0o700
    program_path, program = read(log_dir, "program", earlier["program"])
    client_path, client = read(log_dir, "client", earlier["client"])
    notify_path, notify = read(log_dir, "notify", earlier["notify"])
    for path in (program_path, client_path, notify_path):
        assert path.stat().st_mode & 0o777 == 0o600

    decoded = [base64.b64decode(line, validate=True).decode("utf-8") for line in program]
    targets = set()
    for line in decoded:
        match = re.fullmatch(rf"\[{TIME} {LEVEL} ([^\] ]+)\] (.*)", line, re.S)
        assert match, line
        targets.add(match.group(4))
    assert "client" in targets and "notify" not in targets
    assert "sdk_core::vorel::ws_connector" in targets

    for line in client + notify + out:
        assert re.fullmatch(rf"\[{TIME} {LEVEL}\] .*", line), line
    assert any("push-seen" in line for line in notify)
    # Standard output takes every record; program and client lines name the same messages.
    client_messages = [line.split("] ", 1)[1] for line in client]
    assert client_messages
    assert all(any(line.endswith("client] " + msg) for line in decoded) for msg in client_messages)
    assert all(any(line.endswith("] " + msg) for line in out) for msg in client_messages)
    assert any("push-seen" in line for line in out)


def run_script(script, tmp_path):
    """Runs `script` in a Python process of its own; returns its standard output lines and the lines
    of its program file, each decoded and without the target, so that both read alike."""
    done = run_python(script, tmp_path, timeout=120)
    assert done.returncode == 0, done.stderr
    program = (tmp_path / "log" / f"program.log.{datetime.date.today():%Y%m%d}").read_text().splitlines()
    unrouted = [re.sub(rf"^(\[{TIME} {LEVEL}) [^\]]*\]", r"\1]", base64.b64decode(line).decode()) for line in program]
    return done.stdout.decode().splitlines(), unrouted


LOG_LINES = """
import os, _vorel_qon
def log_lines(n):
    for _ in range(n):
        try:
            _vorel_qon.CoreSDK(url="ws://127.0.0.1:1/")  # nothing listens: one line each
        except ValueError:
            pass
"""


def test_lines_still_queued_when_the_process_ends_are_written(tmp_path):
    # The process ends right after its last call: every line still reaches standard output and the file,
    # in order.
    out, program = run_script(LOG_LINES + "log_lines(100)\n", tmp_path)
    assert len(out) >= 100
    assert program == out


@forks_beside_allocating_threads
def test_a_forked_child_writes_its_own_lines_and_none_of_its_parents(tmp_path):
    # The child ends with os._exit (as multiprocessing's children do): nothing queued would be written
    # after it, so its lines must be written by their calls. The parent's lines still queued at the fork
    # are written once, by the parent.
    script = LOG_LINES + ("log_lines(3)\n"
                          "pid = os.fork()\n"
                          "if pid == 0:\n"
                          "    log_lines(5)\n"
                          "    os._exit(0)\n"
                          "assert os.waitpid(pid, 0)[1] == 0\n"
                          "log_lines(2)\n")
    out, program = run_script(script, tmp_path)
    assert len(program) == 10 and sorted(out) == sorted(program)


def test_a_log_folder_that_cannot_be_made_installs_nothing_and_stops_no_session(tmp_path):
    # "./log" is a file here: the set-up fails, the session works without a logger, and a later
    # CoreSDK in a working directory where the folder can be made installs it then.
    (tmp_path / "log").write_text("not a folder")
    (tmp_path / "later").mkdir()
    script = textwrap.dedent("""
        import os, queue
        import _vorel_qon as m
        from fake_gateway import FakeGateway
        from first_event import callable_set_first

        with FakeGateway() as gw:
            got = queue.Queue()
            with callable_set_first():
                sdk = m.CoreSDK(url=gw.url)
                sdk.set_on_event(lambda code, message: got.put(code))
            assert got.get(timeout=10) == "100"
            assert sdk.login("A123456789", "pw", "missing.p12").message  # a "client" entry line, lost
            m._flush_log()
            print("first session done", flush=True)
            os.chdir("later")
            later = m.CoreSDK(url=gw.url)
            later.login("A123456789", "pw", "missing.p12")
            m._flush_log()
    """)
    done = run_python(script, tmp_path)
    assert done.returncode == 0, done.stderr.decode()
    out = done.stdout.decode().splitlines()
    assert out[0] == "first session done"
    assert (tmp_path / "log").read_text() == "not a folder"
    client = (tmp_path / "later" / "log" / f"client.log.{datetime.date.today():%Y%m%d}").read_text().splitlines()
    assert [line.split("] ", 1)[1] for line in client][:1] == ['[login] personal_id="A123456789"'], client
    assert any(line.endswith('] [login] personal_id="A123456789"') for line in out[1:]), out


@forks_beside_allocating_threads
def test_a_fifo_in_place_of_a_log_file_holds_up_neither_fork_nor_exit(tmp_path):
    # Opening a FIFO for writing waits for a reader: the file is refused instead, the others are written,
    # and the process forks and ends as usual.
    day = f"{datetime.date.today():%Y%m%d}"
    script = (
        "import datetime, os, _vorel_qon\n"
        "from fake_gateway import FakeGateway\n"
        "os.mkdir('log', 0o700)\n"
        f"os.mkfifo('log/program.log.{day}', 0o600)\n"
        "with FakeGateway() as gw:\n"
        "    sdk = _vorel_qon.CoreSDK(url=gw.url)\n"
        "    sdk.login('A123456789', 'pw', 'missing.p12')\n"
        "    pid = os.fork()\n"
        "    if pid == 0:\n"
        "        sdk.login('B123456789', 'pw', 'missing.p12')\n"
        "        os._exit(0)\n"
        "    assert os.waitpid(pid, 0)[1] == 0\n"
        "    del sdk\n")
    done = run_python(script, tmp_path, timeout=120)
    assert done.returncode == 0, done.stderr
    refused = f"cannot open log file {tmp_path}/./log/program.log.{day}: "
    assert refused in done.stderr.decode(), done.stderr
    client = (tmp_path / "log" / f"client.log.{day}").read_text()
    assert 'personal_id="A123456789"' in client and 'personal_id="B123456789"' in client
    assert 'personal_id="B123456789"' in done.stdout.decode()
