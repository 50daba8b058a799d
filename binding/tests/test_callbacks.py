"""Session events reach the event callable on the callback thread; a raising callable stops nothing."""
import queue
import textwrap

import pytest

import _vorel_qon as m
from child_process import run_python
from fake_gateway import FakeGateway


@pytest.fixture
def gateway(monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)
    with FakeGateway() as gw:
        yield gw


def test_connected_and_disconnect_events(gateway):
    sdk = m.CoreSDK(url=gateway.url)
    got = queue.Queue()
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


def test_a_raising_callable_does_not_stop_later_deliveries(gateway):
    sdk = m.CoreSDK(url=gateway.url)
    got = queue.Queue()

    def callback(code, message):
        got.put(code)
        raise RuntimeError("user code fails")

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


def test_exiting_python_with_a_live_session_neither_hangs_nor_crashes(gateway, tmp_path):
    script = textwrap.dedent(f"""
        import _vorel_qon as m
        sdk = m.CoreSDK(url={gateway.url!r})
        sdk.set_on_event(lambda code, message: print("event", code, flush=True))
    """)
    done = run_python(script, tmp_path)
    assert done.returncode == 0, done.stderr.decode()
