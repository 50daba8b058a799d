"""A script ends while a daemon thread computes inside the TLS library without the interpreter lock (a
login's key decoding, a TLS handshake's step): the process's exit waits for that work before the library
frees its global state, so the process ends with the script's own status. A preloaded library holds the
call inside the TLS library until the exit handlers have begun and a while after, and ends the process
with its own status if the library's clean-up begins while the call is still inside."""
import os
import subprocess
import sys
import textwrap

import pytest

import _vorel_testkit
from child_process import finish_python
from fake_gateway.raw_gateway import RawGateway
from stock_session import PID, user  # noqa: F401  (fixture)
from test_exit_beside_other_threads import STATUS
from test_realtime_token import https_server

HELD_TLS_CALL = os.path.join(os.path.dirname(_vorel_testkit.__file__), "libvorel_held_tls_call.so")
# What the library ends the process with when the clean-up runs under the held call.
CLEANUP_UNDER_A_CALL = 86
# How long the held call stays inside after the exit handlers have begun: well inside the exit's one
# second for work inside the TLS library, far beyond what that exit takes without it.
STAY = 0.3

SCRIPT = textwrap.dedent("""
    import ctypes, sys, threading
    held = ctypes.CDLL({library!r})
    held.vorel_hold_tls_call.argtypes = [ctypes.c_char_p, ctypes.c_double]
    held.vorel_wait_tls_call_held.argtypes = [ctypes.c_double]
    {setup}
    held.vorel_hold_tls_call({function!r}, {stay!r})
    threading.Thread(target=lambda: {call}, daemon=True).start()
    assert held.vorel_wait_tls_call_held(30), "the call never reached the TLS library"
    sys.exit({status!r})
""")

# Each row: the function held, what the script sets up, and the call its daemon thread makes. The exit's
# wait must be armed before the library's hold (its exit handler then runs after the hold's): the module
# arms it at its import, the test-only module, which has a copy of its own, at its first exchange.
ROWS = {
    "a_login_decoding_its_key": (b"EVP_PKCS82PKEY", "import _vorel_qon as m; sdk = m.CoreSDK(url={url!r})",
                                 "sdk.login({pid!r}, 'pw', {p12!r})"),
    "a_market_data_token_exchange_shaking_hands": (
        b"SSL_do_handshake", "import _vorel_session_testkit as kit; kit.post_sdk_token({https!r}, 'first', 30.0)",
        "kit.post_sdk_token({https!r}, 'payload', 30.0)"),
}


def start_with_the_call_held(script, cwd, ca_path):
    """A child interpreter as child_process starts one, with the library preloaded after the sanitizer's
    runtime (which must come first) when there is one."""
    preload = " ".join(filter(None, [os.environ.get("LD_PRELOAD"), HELD_TLS_CALL]))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path), LD_PRELOAD=preload, SSL_CERT_FILE=ca_path)
    return subprocess.Popen([sys.executable, "-c", script], cwd=cwd, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)


@pytest.mark.parametrize("row", list(ROWS))
def test_the_exit_waits_for_a_call_inside_the_tls_library(tmp_path, pki, user, row):
    function, setup, call = ROWS[row]
    httpd, https_url, _, _ = https_server(pki)
    try:
        with RawGateway(str(tmp_path / "raw_gateway.log"), mode="answer") as gateway:
            values = dict(url=gateway.url, pid=PID, p12=user.p12_path, https=https_url)
            script = SCRIPT.format(library=HELD_TLS_CALL, function=function, stay=STAY, status=STATUS,
                                   setup=setup.format(**values), call=call.format(**values))
            done = finish_python(start_with_the_call_held(script, str(tmp_path), pki.ca_path), timeout=60)
    finally:
        httpd.shutdown()
        httpd.server_close()
    err = done.stderr.decode(errors="replace")
    assert "clean-up ran under a call still inside it" not in err, err
    assert done.returncode == STATUS, err
