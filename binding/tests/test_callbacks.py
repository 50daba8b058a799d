"""Session events reach the event callable on the callback thread; a raising callable stops nothing."""
import queue
import textwrap
import time

import pytest

import _vorel_qon as m
from child_process import run_python
from fake_gateway import FakeGateway
from first_event import callable_set_first


@pytest.fixture
def gateway(monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)
    with FakeGateway() as gw:
        yield gw


def test_connected_and_disconnect_events(gateway):
    got = queue.Queue()
    with callable_set_first():
        sdk = m.CoreSDK(url=gateway.url)
        sdk.set_on_event(lambda code, message: got.put((code, message)))
    assert got.get(timeout=10) == ("100", "connected")
    gateway.drop()
    assert got.get(timeout=10) == ("300", "disconnect")


def test_pong_missed_event(gateway):
    gateway.mute_pongs = True
    sdk = m.CoreSDK(pong_inteval=1, missed_count=1, url=gateway.url)
    got = queue.Queue()
    sdk.set_on_event(lambda code, message: got.put((code, message)))
    seen = []
    while ("301", "pong missed") not in seen:
        seen.append(got.get(timeout=15))


def test_a_zero_interval_with_every_ping_answered_misses_no_pong(gateway):
    # Cycles follow one another without pause, yet each waits for reading: an answered ping never
    # counts as missed.
    got = queue.Queue()
    with callable_set_first():
        sdk = m.CoreSDK(pong_inteval=0, missed_count=0, url=gateway.url)
        sdk.set_on_event(lambda code, message: got.put(code))
    assert got.get(timeout=10) == "100"
    time.sleep(3.5)  # the first ping goes two seconds after connect
    events = []
    while not got.empty():
        events.append(got.get())
    assert events == [], f"{events.count('301')} pong missed events"


def test_a_raising_callable_does_not_stop_later_deliveries(gateway):
    got = queue.Queue()

    def callback(code, message):
        got.put(code)
        raise RuntimeError("user code fails")

    with callable_set_first():
        sdk = m.CoreSDK(url=gateway.url)
        sdk.set_on_event(callback)
    assert got.get(timeout=10) == "100"
    gateway.drop()
    assert got.get(timeout=10) == "300"


def test_subclass_and_setters(gateway):
    class MySDK(m.CoreSDK):
        pass

    sdk = MySDK(url=gateway.url)
    assert isinstance(sdk, m.CoreSDK)
    assert sdk.set_on_order(None) is None
    assert sdk.set_on_event(42) is None  # not callable: accepted, and its failures are discarded
    with pytest.raises(TypeError):
        m.CoreSDK.login(object(), "a", "b", "c")


def test_unreachable_gateway_raises_value_error(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with FakeGateway() as gw:
        url = gw.url
    with pytest.raises(ValueError):
        m.CoreSDK(url=url)


@pytest.mark.parametrize("url, reason", [
    ("not a url", "invalid character in URL"),
    ("127.0.0.1:{port}/TASP/XCPXWS", "relative URL without a base"),
    ("ws://127.0.0.1:{port}/TASP XCPXWS", "invalid character in URL"),
    ("wss://", "empty host"),
    ("ws://127.0.0.1:99999/TASP/XCPXWS", "invalid port number"),
    ("ws://[::1/TASP/XCPXWS", "invalid IPv6 address"),
])
def test_a_url_that_is_not_absolute_is_a_config_error_before_any_connection(gateway, url, reason):
    with pytest.raises(ValueError) as raised:
        m.CoreSDK(url=url.format(port=gateway.port))
    assert str(raised.value) == "ConfigUrl error, " + reason
    assert gateway.connects == 0


def test_exiting_python_with_a_live_session_neither_hangs_nor_crashes(gateway, tmp_path):
    script = textwrap.dedent(f"""
        import _vorel_qon as m
        sdk = m.CoreSDK(url={gateway.url!r})
        sdk.set_on_event(lambda code, message: print("event", code, flush=True))
    """)
    done = run_python(script, tmp_path)
    assert done.returncode == 0, done.stderr.decode()
