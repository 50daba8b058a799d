"""Every successful login reads the futures/options product lists before it answers."""
import re

import pytest

import _vorel_qon as m
from fake_gateway import FakeGateway, login as gl
from log_reading import read_logged

PID = "A123456789"
LIST_CALL = re.compile(r'^\{"_intf":"TAOBOConMgmt","_oprn":"GetNFOMacomExt","_requestID":"\d+"\}'
                       r'(\{"_json":1,"lino":"\d+","mark":"TAIMEX"\})$')


@pytest.fixture
def user(pki):
    return pki.user_cert(PID)


@pytest.fixture
def gateway(pki, user, monkeypatch, tmp_path):
    monkeypatch.setenv("SSL_CERT_FILE", pki.ca_path)
    monkeypatch.chdir(tmp_path)
    with FakeGateway(pki) as gw:
        gw.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.login_body(PID),
                                  second=gl.login_body(PID, [gl.account_row(6460, "7654321", domn=2)])))
        yield gw


def list_bodies(calls):
    out = []
    for call in calls:
        match = LIST_CALL.match(call.raw)
        assert match, call.raw
        out.append(match.group(1))
    return out


EXPECTED = ['{"_json":1,"lino":"2","mark":"TAIMEX"}', '{"_json":1,"lino":"32","mark":"TAIMEX"}',
            '{"_json":1,"lino":"1","mark":"TAIMEX"}', '{"_json":1,"lino":"31","mark":"TAIMEX"}']


def test_each_login_reads_the_options_then_the_futures_lists(gateway, user, capfd):
    lists = gl.SymbolLists(rows={"1": [gl.symbol_row("TXF", "TX")], "2": [gl.symbol_row("TXO", "TXO", sptp=1, orsy="")]})
    gateway.on(gl.FUTOPT_ITEMS, lists)
    sdk = m.CoreSDK(url=gateway.url)
    assert sdk.login(PID, "pw", user.p12_path).is_success
    # Already there when the login answers: options day and night, then futures day and night.
    assert list_bodies(lists.calls) == EXPECTED
    last_login_step = max(i for i, c in enumerate(gateway.calls) if c.oprn == gl.MFA)
    assert all(gateway.calls.index(c) > last_login_step for c in lists.calls)
    assert "not loaded" not in read_logged(capfd).out

    # A second login reads every list again.
    assert sdk.login(PID, "pw", user.p12_path).is_success
    assert list_bodies(lists.calls) == EXPECTED * 2
    # A failed one reads none.
    gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.refusal("密碼錯誤")))
    assert sdk.login(PID, "pw", user.p12_path).message == "Login Error, 密碼錯誤"
    assert len(lists.calls) == 8


def test_a_failed_load_is_logged_and_the_login_still_succeeds(gateway, user, capfd):
    # No list handler at all: the gateway's bare reply has no list, so both refreshes fail.
    sdk = m.CoreSDK(url=gateway.url)
    result = sdk.login(PID, "pw", user.p12_path)
    assert result.is_success and [a.account for a in result.data] == ["7654321"]
    # The log lines also go to standard output, wherever the process's log folder is.
    log = read_logged(capfd).out
    assert "WARN] [refresh_symbol_mapping_secondary] options symbol maps not loaded: 查無資料\n" in log
    assert "WARN] [refresh_symbol_mapping_primary] futures symbol maps not loaded: 查無資料\n" in log

    # A refused night list fails the futures refresh only; every list is still asked for.
    lists = gl.SymbolLists(rows={"31": lambda call: gl.refusal("無此商品")})
    gateway.on(gl.FUTOPT_ITEMS, lists)
    assert sdk.login(PID, "pw", user.p12_path).is_success
    assert list_bodies(lists.calls) == EXPECTED
    log = read_logged(capfd).out
    assert "[refresh_symbol_mapping_secondary]" not in log
    assert "WARN] [refresh_symbol_mapping_primary] futures symbol maps not loaded: 無此商品\n" in log
    assert sdk.recover_event_data().message != "Not Login Error", "the session is logged in"


def test_api_key_dma_login_loads_the_lists_too(gateway):
    gateway.on(gl.API, lambda call: gl.login_body(PID, [gl.account_row(6460, "1", chmm_21="127.0.0.1")]))
    lists = gl.SymbolLists()
    gateway.on(gl.FUTOPT_ITEMS, lists)
    sdk = m.CoreSDK(url=gateway.url)
    assert sdk.apikey_dma_login(PID, "k").is_success
    assert list_bodies(lists.calls) == EXPECTED
