"""A logged-in session against the fake gateway, for the stock trading and accounting tests."""
import queue

import pytest

import _vorel_qon as m
from fake_gateway import login as gl
from fake_gateway import stock as gs

PID = "A123456789"


def accounts_rows():
    return [gl.account_row(6460, "1234567"), gl.account_row(6460, "7654321", domn=2, name="王大明")]


@pytest.fixture(scope="module")
def user(pki):
    return pki.user_cert(PID)


class Session:
    def __init__(self, gateway, user, permissions=None):
        self.gateway = gateway
        self.desk = gs.TradingDesk(user.cert)
        gateway.on(gs.ORDER, self.desk)
        gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.login_body(PID),
                                       second=gl.login_body(PID, accounts_rows(), permissions=permissions)))
        self.sdk = m.CoreSDK(url=gateway.url)
        login = (self.sdk.apikey_login(PID, "key", user.p12_path) if permissions is not None
                 else self.sdk.login(PID, "pw", user.p12_path))
        assert login.is_success, login.message
        self.stock_account, self.futopt_account = login.data
        self.stock = self.sdk.stock
        self.accounting = self.sdk.accounting

    def calls(self, oprn):
        return [c for c in self.gateway.calls if c.oprn == oprn]

    def last_body(self, oprn):
        """The last request of `oprn` as compact text, without its signature members."""
        return gs.compact(gs.unsigned(self.calls(oprn)[-1].body))


@pytest.fixture
def session(gateway, user):
    s = Session(gateway, user)
    yield s
    s.sdk.logout()


def collect(setter):
    q = queue.Queue()
    setter(lambda message, record: q.put((message, record)))
    return q


def collect_events(sdk):
    """The session events from now on. The fixture's own connect and login events can still be on their
    way to the callable when it is set, so they are left out."""
    q = queue.Queue()

    def put(code, text):
        if (code, text) not in (("100", "connected"), ("200", "logged in")):
            q.put((code, text))

    sdk.set_on_event(put)
    return q
