import os
import sys

# The fake gateway lives at the top of the tree.
sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))

import pytest

from fake_gateway import FakeGateway
from fake_gateway.certs import TestPki as Pki


@pytest.fixture(scope="session", autouse=True)
def log_dir(tmp_path_factory):
    """The one logger of the process: installed by the first CoreSDK, in the folder "./log" of the
    working directory at that moment. Tests change directory, so install it first, in a known place."""
    import _vorel_qon

    home = tmp_path_factory.mktemp("logger")
    old = os.getcwd()
    os.chdir(home)
    try:
        _vorel_qon.CoreSDK(url="ws://127.0.0.1:1/")  # nothing listens; the logger is set up before the connect
    except ValueError:
        pass
    finally:
        os.chdir(old)
    return home / "log"


@pytest.fixture(autouse=True)
def log_lines_stay_with_their_test():
    """Log lines are written by a thread of their own: those a test queued reach the output it captures."""
    yield
    import _vorel_qon

    _vorel_qon._flush_log()


@pytest.fixture(scope="module")
def pki():
    """A test CA and its gateway certificate; the person certificates come from it."""
    return Pki()


@pytest.fixture
def gateway(pki, monkeypatch, tmp_path):
    """A fake gateway trusted through the test CA, run from a fresh working directory."""
    monkeypatch.setenv("SSL_CERT_FILE", pki.ca_path)
    monkeypatch.chdir(tmp_path)
    with FakeGateway(pki) as gw:
        yield gw
