"""A session belongs to the process that opened it: a forked child neither writes to nor ends the line it
inherited, whatever it does with the session, and its exit waits for no thread it does not have."""
import json
import textwrap

import pytest
from websockets.frames import Opcode

from child_process import finish_python, forks_beside_allocating_threads, run_python, start_python
from fake_gateway import FakeGateway, login as gl
from stock_session import PID, accounts_rows, user  # noqa: F401  (fixtures)

CLOSED = "Unable to make method calls because underlying connection is closed"
INVENTORIES = "WktXBFTXAcc"
# How long the child may take from its last statement to its end.
CHILD_EXIT_BOUND = 0.5


def forking_script(url, user, end, parent_logs_out=False):
    """The parent logs in, forks, and once its child has ended queries five times. The child ends its
    sessions itself ("logout_and_del") or leaves both to the interpreter's exit ("exit"). With
    `parent_logs_out` the parent pings once an hour after its first ping, forks only once a line arrives on
    its standard input, and logs out at its end; it notes the moments of the fork and of its logout."""
    return textwrap.dedent(f"""
        import json, os, sys, time
        import _vorel_qon as m

        def login(sdk):
            result = sdk.login({PID!r}, "pw", {user.p12_path!r})
            assert result.is_success, result.message
            return result.data[0]

        def outcome(result):
            return [result.is_success, result.message]

        events = []
        sdk = m.CoreSDK(url={url!r}, pong_inteval={3600 if parent_logs_out else None!r})
        sdk.set_on_event(lambda code, message: events.append(code))
        account = login(sdk)
        if {parent_logs_out!r}:
            sys.stdin.readline()
        read_end, write_end = os.pipe()
        forked = time.monotonic()
        pid = os.fork()
        if pid == 0:
            os.close(read_end)
            child = {{"query": outcome(sdk.accounting.inventories(account))}}
            if {end == "logout_and_del"!r}:
                child["logout"] = sdk.logout()
                child["login"] = outcome(sdk.login({PID!r}, "pw", {user.p12_path!r}))
                del sdk
            own = m.CoreSDK(url={url!r})
            child["own"] = outcome(own.accounting.inventories(login(own)))
            if {end == "logout_and_del"!r}:
                own.logout()
                del own
            child["exiting"] = time.monotonic()
            os.write(write_end, json.dumps(child).encode())
            sys.exit(0)
        os.close(write_end)
        status = os.waitpid(pid, 0)[1]
        ended = time.monotonic()
        child = json.loads(os.read(read_end, 65536))
        queries = [outcome(sdk.accounting.inventories(account)) for _ in range(5)]
        logging_out = time.monotonic()
        if {parent_logs_out!r}:
            sdk.logout()
        with open("result.json", "w") as out:
            json.dump({{"child": child, "status": status, "took": ended - child["exiting"], "queries": queries,
                       "events": events, "forked": forked, "logging_out": logging_out}}, out)
    """)


@forks_beside_allocating_threads
@pytest.mark.parametrize("end", ["logout_and_del", "exit"])
def test_a_forked_child_leaves_its_parents_session_alone(gateway, user, tmp_path, end):
    # The child ends its sessions itself, or leaves both to the interpreter's exit.
    gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.login_body(PID),
                                   second=gl.login_body(PID, accounts_rows())))
    script = forking_script(gateway.url, user, end)
    done = run_python(script, tmp_path)
    assert done.returncode == 0, done.stderr.decode()
    # Not on standard output, where the log writer's blocks may cut into it.
    got = json.loads((tmp_path / "result.json").read_text())
    child = got["child"]
    assert got["status"] == 0
    # Every call on the inherited session fails at once; a session the child opens works.
    assert child["query"] == [False, CLOSED]
    if end == "logout_and_del":
        assert child["logout"] is True
        assert child["login"] == [False, CLOSED]
    assert child["own"] == [True, None]
    assert got["took"] <= CHILD_EXIT_BOUND, f"the child's exit took {got['took']:.2f}s"
    # The parent's line is as it was: nothing of the child reached it, and it still carries every call.
    assert got["queries"] == [[True, None]] * 5
    assert "300" not in got["events"]
    assert len([c for c in gateway.calls if c.oprn == INVENTORIES]) == 5 + 1


@forks_beside_allocating_threads
@pytest.mark.parametrize("end", ["logout_and_del", "exit"])
def test_over_ws_the_parents_line_carries_no_control_frame_of_the_child(pki, user, tmp_path, monkeypatch, end):
    # Plain ws, so that any frame a child wrote on the inherited socket reaches the gateway readable.
    monkeypatch.chdir(tmp_path)
    with FakeGateway() as gateway:
        gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.login_body(PID),
                                       second=gl.login_body(PID, accounts_rows())))
        proc = start_python(forking_script(gateway.url, user, end, parent_logs_out=True), tmp_path)
        try:
            # The parent's first ping has gone (the next is an hour away): from here on the parent itself
            # sends no ping or close until its logout.
            gateway.wait_for_control_frame(1, Opcode.PING, timeout=30)
            proc.stdin.write(b"fork\n")
            proc.stdin.flush()
        finally:
            done = finish_python(proc)
        assert done.returncode == 0, done.stderr.decode()
        got = json.loads((tmp_path / "result.json").read_text())
        assert got["queries"] == [[True, None]] * 5
        # The parent's own logout closes its line: the gateway does see such frames.
        closed = gateway.wait_for_control_frame(1, Opcode.CLOSE)
        assert closed >= got["logging_out"]
        between = [(op.name, payload) for n, t, op, payload in gateway.control_frames
                   if n == 1 and got["forked"] <= t < got["logging_out"]]
        assert between == []
