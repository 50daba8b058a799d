"""A session belongs to the process that opened it: a forked child neither writes to nor ends the line it
inherited, whatever it does with the session, and its exit waits for no thread it does not have."""
import json
import textwrap

import pytest

from child_process import forks_beside_allocating_threads, run_python
from fake_gateway import login as gl
from stock_session import PID, accounts_rows, user  # noqa: F401  (fixtures)

CLOSED = "Unable to make method calls because underlying connection is closed"
INVENTORIES = "WktXBFTXAcc"
# How long the child may take from its last statement to its end.
CHILD_EXIT_BOUND = 0.5


@forks_beside_allocating_threads
@pytest.mark.parametrize("end", ["logout_and_del", "exit"])
def test_a_forked_child_leaves_its_parents_session_alone(gateway, user, tmp_path, end):
    # The child ends its sessions itself, or leaves both to the interpreter's exit.
    gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.login_body(PID),
                                   second=gl.login_body(PID, accounts_rows())))
    script = textwrap.dedent(f"""
        import json, os, sys, time
        import _vorel_qon as m

        def login(sdk):
            result = sdk.login({PID!r}, "pw", {user.p12_path!r})
            assert result.is_success, result.message
            return result.data[0]

        def outcome(result):
            return [result.is_success, result.message]

        events = []
        sdk = m.CoreSDK(url={gateway.url!r})
        sdk.set_on_event(lambda code, message: events.append(code))
        account = login(sdk)
        read_end, write_end = os.pipe()
        pid = os.fork()
        if pid == 0:
            os.close(read_end)
            child = {{"query": outcome(sdk.accounting.inventories(account))}}
            if {end == "logout_and_del"!r}:
                child["logout"] = sdk.logout()
                child["login"] = outcome(sdk.login({PID!r}, "pw", {user.p12_path!r}))
                del sdk
            own = m.CoreSDK(url={gateway.url!r})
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
        with open("result.json", "w") as out:
            json.dump({{"child": child, "status": status, "took": ended - child["exiting"], "queries": queries,
                       "events": events}}, out)
    """)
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
