"""The logins, logout and the session queries of CoreSDK against the fake gateway."""
import base64
import json
import os
import queue

import pytest

import _vorel_qon as m
from fake_gateway import FakeGateway, login as gl
from fake_gateway import stock as gs
from log_reading import flush_log

PID = "A123456789"
NO_TRADE_ACCOUNT = ("無簽署完成API使用風險暨聲明書帳號，請與營業員聯絡；若正進行簽署流程並測試連線中，"
                    "此訊息表連線測試成功，使用權限將應於次日開通")


@pytest.fixture
def user(pki):
    return pki.user_cert(PID)


class Events:
    def __init__(self, sdk):
        self.q = queue.Queue()
        sdk.set_on_event(lambda code, message: self.q.put((code, message)))

    def next(self, timeout=10):
        return self.q.get(timeout=timeout)

    def until(self, code, timeout=10):
        seen = []
        while True:
            event = self.next(timeout)
            seen.append(event)
            if event[0] == code:
                return seen


def accounts_rows():
    return [gl.account_row(6460, "1234567"), gl.account_row(6460, "7654321", domn=2, name="王大明")]


def cert_login_gateway(gateway, user, **second):
    handler = gl.MfaLogin(cert=user.cert, first=gl.login_body(PID), second=gl.login_body(PID, accounts_rows(), **second))
    gateway.on(gl.MFA, handler)
    return handler


def bodies(gateway, oprn):
    return [c for c in gateway.calls if c.oprn == oprn]


def test_certificate_login_end_to_end(gateway, user):
    handler = cert_login_gateway(gateway, user)
    sdk = m.CoreSDK(url=gateway.url)
    events = Events(sdk)
    result = sdk.login(PID, "secret", user.p12_path)
    assert result.is_success and result.message is None
    assert [(a.branch_no, a.account, a.account_type, a.name) for a in result.data] == [
        ("6460", "1234567", "stock", "王小明"), ("6460", "7654321", "futopt", "王大明")]
    first, second = bodies(gateway, gl.MFA)
    assert first.raw.endswith(
        '{"_clid":"Tindo_Py_API,2.2.8","_json":1,"auca":0,"auin":"secret","auno":0,"clerk":"32800",'
        '"domn":0,"mode":0,"ptid":"A123456789"}')
    assert first.raw.startswith('{"_oprn":"AthMFAAUTHN","_requestID":"')
    assert list(second.body) == ["_json", "auca", "auin", "auno", "ause", "auth", "clerk", "domn", "mode", "ptid"]
    assert handler.proofs[0][1], "the proof must verify with the person's certificate"
    # "connected" may have gone out before the callable was set; nothing else may come before "200".
    seen = events.until("200")
    assert seen[-1] == ("200", "logged in") and set(seen[:-1]) <= {("100", "connected")}, seen


@pytest.mark.parametrize("flow", ["login", "apikey_login"])
def test_login_logs_never_show_the_secrets(gateway, user, flow, log_dir):
    cert_login_gateway(gateway, user)
    # Only what this test writes is read: the files hold every earlier test's lines too.
    flush_log()
    start = {p: p.stat().st_size for p in log_dir.glob("*.log.*")}

    def written(p):
        with open(p, "rb") as f:
            f.seek(start.get(p, 0))
            return f.read().decode("utf-8", "replace")

    sdk = m.CoreSDK(url=gateway.url)
    assert getattr(sdk, flow)(PID, "hunter2-secret", user.p12_path).is_success
    signature = bodies(gateway, gl.MFA)[1].body["auth"]
    flush_log()
    parts = [written(p) for p in log_dir.glob("client.log.*")]
    parts += [base64.b64decode(line).decode("utf-8", "replace")
              for p in log_dir.glob("program.log.*") for line in written(p).split()]
    text = "".join(parts)
    assert PID in text, "the login must have been logged where this test reads"
    assert "hunter2-secret" not in text and signature not in text


@pytest.mark.parametrize("cert_pass", [None, PID])
def test_cert_pass_defaults_to_the_personal_id(gateway, user, cert_pass):
    cert_login_gateway(gateway, user)
    sdk = m.CoreSDK(url=gateway.url)
    assert sdk.login(PID, "pw", user.p12_path, cert_pass).is_success


def test_api_key_login_with_permissions(gateway, user):
    handler = cert_login_gateway(gateway, user, permissions=["StockTrading"])
    sdk = m.CoreSDK(url=gateway.url)
    result = sdk.apikey_login(PID, "my-api-key", user.p12_path)
    assert result.is_success, result.message
    first = bodies(gateway, gl.MFA)[0]
    assert first.raw.endswith(
        '{"_clid":"Tindo_Py_API,2.2.8","_json":1,"auca":300,"auin":"my-api-key","auno":0,"clerk":"32800",'
        '"domn":0,"mode":0,"ptid":"A123456789"}')
    assert handler.proofs[0][1]
    # The key lacks MarketData: the exchange fails before anything is sent.
    with pytest.raises(ValueError, match="^此 API KEY 未授權該功能$"):
        sdk.exchange_realtime_token()
    assert not bodies(gateway, gl.THIRD)


def test_api_key_changes_log_out_only_the_session_of_that_key(gateway, user, capfd):
    gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.login_body(PID, aupt="KEY1"),
                                   second=gl.login_body(PID, accounts_rows(), permissions=["StockTrading"])))
    sdk = m.CoreSDK(url=gateway.url)
    events = Events(sdk)
    assert sdk.apikey_login(PID, "my-api-key", user.p12_path).is_success
    events.until("200")
    # Another key modified: logged, ignored. Then this session's key modified: 304, logged out.
    gateway.push("XBSAUTHN", {"_oxtp": 58, "aupt": "KEY2"})
    gateway.push("XBSAUTHN", {"_oxtp": 58, "aupt": "KEY1"})
    assert events.until("304") == [("304", "API Key 異動 (Modified)，已強制登出")]
    assert sdk.recover_event_data().message == "Not Login Error"
    flush_log()
    out = capfd.readouterr().out
    for line in ('[notify apikey change] oxtp=58, aupt=Some("KEY2"), body={"_oxtp":58,"aupt":"KEY2"}',
                 '[apikey] Different API Key changed (Modified), revoked_aupt=Some("KEY2"), '
                 'session_aupt=Some("KEY1"), ignoring',
                 '[notify apikey change] oxtp=58, aupt=Some("KEY1"), body={"_oxtp":58,"aupt":"KEY1"}',
                 "[apikey] API Key revoked (Modified), forcing logout"):
        assert "] " + line + "\n" in out, line


def test_dma_login(gateway):
    gateway.on(gl.PWD, lambda call: gl.login_body(
        PID, [gl.account_row(6460, "1", chmm_21="10.1.1.1"), gl.account_row(6460, "2", chmm_30="10.1.1.1"),
              gl.account_row(6460, "3", chmm_21="10.9.9.9")], lmor="tcp//10.1.1.1"))
    with open("dma_setting.json", "w") as f:
        f.write("{}\n\n")
    sdk = m.CoreSDK(url=gateway.url)
    events = Events(sdk)
    result = sdk.dma_login(PID, "pw")
    assert result.is_success, result.message
    assert [a.account for a in result.data] == ["1", "2"]
    assert bodies(gateway, gl.PWD)[0].raw.endswith(
        '{"_clid":"Tindo_Py_API,2.2.8","_json":1,"auin":"pw","auno":0,"clerk":"32801","ptid":"A123456789"}')
    assert ("200", "logged in") in events.until("200")


def test_api_key_dma_login(gateway):
    gateway.on(gl.API, lambda call: gl.login_body(
        PID, [gl.account_row(6460, "1", chmm_21="127.0.0.1")], permissions=["MarketData"], auec="W01", auea="請更換密碼"))
    sdk = m.CoreSDK(url=gateway.url)
    events = Events(sdk)
    result = sdk.apikey_dma_login(PID, "k")
    assert result.is_success, result.message
    assert bodies(gateway, gl.API)[0].raw.endswith(
        '{"_addr":"","_clid":"Tindo_Py_API,2.2.8","_json":1,"auin":"k","auno":0,"clerk":"32801","domn":0,'
        '"mode":0,"ptid":"A123456789"}')
    seen = events.until("200")
    assert ("201", "W01，請更換密碼") in seen


def test_plain_ws_url(pki, monkeypatch, tmp_path, user):
    monkeypatch.chdir(tmp_path)
    with FakeGateway() as gw:
        cert_login_gateway(gw, user)
        sdk = m.CoreSDK(url=gw.url)
        assert gw.url.startswith("ws://")
        assert sdk.login(PID, "pw", user.p12_path).is_success


def failing_cases(pki, user):
    expired = pki.user_cert(PID, days=-1, start_days=-3, file_name="expired.p12")
    other = pki.user_cert("B987654321", password=PID, file_name="other.p12")
    # Chosen at loading (the identifier is in the subject), refused by the login's check.
    outside_cn = pki.user_cert(PID, file_name="outside_cn.p12", subject={"OU": PID, "CN": "Someone"})
    return {
        "wrong cert password": (dict(cert_pass="nope"), None, "certificate key error"),
        "missing file": (dict(cert_path="/nonexistent/x.p12"), None, "The cert file location my be wrong "),
        "expired": (dict(cert_path=expired.p12_path), expired, "Cert Expired"),
        "someone else's": (dict(cert_path=other.p12_path), other, "Cert Subject and ID error"),
        "identifier only outside CN=": (dict(cert_path=outside_cn.p12_path), outside_cn, "Cert Subject and ID error"),
        "first refused": (dict(first=gl.refusal("密碼錯誤")), None, "Login Error, 密碼錯誤"),
        "proof refused": (dict(second=gl.refusal("憑證未註冊")), None, "Login Error, 憑證未註冊"),
        "no account": (dict(second=gl.login_body(PID)), None, NO_TRADE_ACCOUNT),
        "unreadable": (dict(second={"TAStatus": gl.ok_status(), "XPSAUTHN": {}}), None, "Login Error"),
        "first unreadable": (dict(first={"TAStatus": gl.ok_status(), "XPSAUTHN": {}}), None, "Login Error"),
        "account row unreadable": (dict(second=gl.login_body(PID, [gl.account_row(6460, "1234567"),
                                                                   gl.account_row(6460, "7654321", domn="2")])),
                                   None, '回傳格式解析失敗: 原因 invalid type: string "2", expected i32 請洽所屬營業員'),
        "account list not a list": (dict(second={**gl.login_body(PID), "XPPPARTYS": {"XPPPARTYS": {}}}), None,
                                    "查無資料"),
        "no account list": (dict(second={**gl.login_body(PID), "XPPPARTYS": None}), None, "查無資料"),
    }


@pytest.mark.parametrize("case", ["wrong cert password", "missing file", "expired", "someone else's",
                                  "identifier only outside CN=", "first refused", "proof refused", "no account", "unreadable",
                                  "first unreadable", "account row unreadable", "account list not a list",
                                  "no account list"])
def test_failed_certificate_logins(gateway, pki, user, case):
    args, cert, message = failing_cases(pki, user)[case]
    handler = gl.MfaLogin(cert=(cert or user).cert, first=args.pop("first", gl.login_body(PID)),
                          second=args.pop("second", gl.login_body(PID, accounts_rows())))
    gateway.on(gl.MFA, handler)
    sdk = m.CoreSDK(url=gateway.url)
    events = Events(sdk)
    result = sdk.login(PID, "pw", args.pop("cert_path", user.p12_path), args.pop("cert_pass", None))
    assert not result.is_success and result.data is None
    assert result.message.startswith(message) if case == "missing file" else result.message == message
    # A failed login leaves the session logged out.
    assert sdk.recover_event_data().message == "Not Login Error"
    if case in ("expired", "identifier only outside CN=", "first unreadable"):
        # The certificate is checked once the first request has been answered, and no proof follows that
        # check's failure, nor a first reply that cannot be read.
        assert len(bodies(gateway, gl.MFA)) == 1
    if case == "proof refused":
        # A refused proof is remembered: the next loss of the connection reaches the user as 303.
        gateway.drop()
        assert ("303", "login failed") in events.until("303")


@pytest.mark.parametrize("content, message", [
    (None, "The DMA settint file location my be wrong ./dma_setting.json"),
    ("", "EOF while parsing a value at line 1 column 0"),
    ("{} {}", "trailing characters at line 1 column 4"),
    (b"\xff{}", "Cert file read error"),
    (IsADirectoryError, "Cert file read error"),  # opens, but cannot be read
    (b"\xef\xbb\xbf{}", "expected value at line 1 column 1"),
    ('{"a": 1e999}', "number out of range"),
    # Faults inside the text: the place of the byte where the value was expected.
    ('{"a": }', "expected value at line 1 column 7"),
    ("[1,,2]", "expected value at line 1 column 4"),
    ('{\n  "a": 1,\n  "b": ,\n}\n', "expected value at line 3 column 8"),
    ('{\n  "a": \n}', "expected value at line 3 column 1"),
    # Columns count bytes: the three of "名" move the place by three.
    ('\n{"名": }', "expected value at line 2 column 9"),
])
def test_dma_settings_file_must_hold_one_json_value(gateway, content, message):
    if content is IsADirectoryError:
        os.mkdir("dma_setting.json")
    elif content is not None:
        with open("dma_setting.json", "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode())
    sdk = m.CoreSDK(url=gateway.url)
    result = sdk.dma_login(PID, "pw")
    assert (result.is_success, result.message) == (False, message)
    assert not bodies(gateway, gl.PWD)


@pytest.mark.parametrize("lmor, message", [
    ("tcp//10.9.9.9", "您無申請DMA權限或與申請IP不符，請與營業員聯絡"),
    (None, "Login Error, 您的登入IP不符，請聯絡營業員"),
])
def test_dma_address_check(gateway, lmor, message):
    gateway.on(gl.PWD, lambda call: gl.login_body(PID, [gl.account_row(6460, "1", chmm_21="10.1.1.1")], lmor=lmor))
    with open("dma_setting.json", "w") as f:
        f.write("null")
    sdk = m.CoreSDK(url=gateway.url)
    assert sdk.dma_login(PID, "pw").message == message
    assert sdk.recover_event_data().message == "Not Login Error"


def test_refused_dma_login_queues_login_failed(gateway):
    gateway.on(gl.API, lambda call: gl.refusal("API KEY 錯誤"))
    sdk = m.CoreSDK(url=gateway.url)
    events = Events(sdk)
    result = sdk.apikey_dma_login(PID, "k")
    assert result.message == "Login Error, API KEY 錯誤"
    gateway.drop()
    assert ("303", "login failed") in events.until("303")


def test_logout_then_immediate_relogin(gateway, user):
    cert_login_gateway(gateway, user)
    sdk = m.CoreSDK(url=gateway.url)
    events = Events(sdk)
    assert sdk.login(PID, "pw", user.p12_path).is_success
    events.until("200")
    assert sdk.logout() is True
    assert sdk.recover_event_data().message == "Not Login Error"
    assert sdk.login(PID, "pw", user.p12_path).is_success
    assert gateway.connects == 2
    assert ("302", "manual disconnect") in events.until("200")


def test_a_login_whose_reconnect_fails_ends_with_the_connections_error(gateway, user):
    cert_login_gateway(gateway, user)
    sdk = m.CoreSDK(url=gateway.url)
    events = Events(sdk)
    # The connection is lost, then the gateway is gone: the login's connect is refused before anything is sent.
    gateway.drop()
    assert ("300", "disconnect") in events.until("300")
    gateway.stop()
    result = sdk.login(PID, "pw", user.p12_path)
    assert (result.is_success, result.data, result.message) == (False, None, "Connection refused")
    assert not bodies(gateway, gl.MFA)
    assert sdk.recover_event_data().message == "Not Login Error"


def test_a_failed_login_forgets_the_previous_person(gateway, pki, user):
    cert_login_gateway(gateway, user)
    sdk = m.CoreSDK(url=gateway.url)
    assert sdk.login(PID, "pw", user.p12_path).is_success
    gateway.on(gl.MFA, gl.MfaLogin(cert=user.cert, first=gl.refusal("密碼錯誤")))
    assert sdk.login(PID, "bad", user.p12_path).message == "Login Error, 密碼錯誤"
    assert sdk.recover_event_data().message == "Not Login Error"


def test_orders_are_never_signed_with_an_earlier_persons_key(gateway, pki, user):
    other_id = "B987654321"
    other = pki.user_cert(other_id, password=other_id, file_name="other.p12")
    desk = gs.TradingDesk(user.cert)
    gateway.on(gs.ORDER, desk)
    cert_login_gateway(gateway, user)
    sdk = m.CoreSDK(url=gateway.url)
    stock_account = sdk.login(PID, "pw", user.p12_path).data[0]
    order = m.Order(m.BSAction.Buy, "2330", 1000, m.MarketType.Common, m.PriceType.Limit, m.TimeInForce.ROD,
                    m.OrderType.Stock, "500", None)
    assert sdk.stock.place_order(stock_account, order).is_success

    # B's login fails after B's certificate was loaded: nothing may go out signed by A any more.
    gateway.on(gl.MFA, gl.MfaLogin(cert=other.cert, first=gl.refusal("密碼錯誤")))
    assert not sdk.login(other_id, "bad", other.p12_path).is_success
    assert not sdk.stock.place_order(stock_account, order).is_success
    assert desk.signatures == [True]

    # B logs in to the same account: B's order carries B's signature.
    desk.cert = other.cert
    gateway.on(gl.MFA, gl.MfaLogin(cert=other.cert, first=gl.login_body(other_id),
                                   second=gl.login_body(other_id, accounts_rows())))
    assert sdk.login(other_id, "pw", other.p12_path).is_success
    assert sdk.stock.place_order(stock_account, order).is_success
    assert desk.signatures == [True, True]


def test_recovery_query(gateway, user):
    cert_login_gateway(gateway, user)
    gateway.on(gl.RECOVER, lambda call: {"TAStatus": gl.ok_status(), "RECs": {"RECs": [
        {"ptid": "1234567", "comp": 6460, "domn": 1, "mode": 0, "subj": "XBFTXFIL", "count": 3},
        {"ptid": "7654321", "comp": 6460, "domn": 2, "mode": 0, "subj": "XBFTXORD", "count": 1}]}})
    sdk = m.CoreSDK(url=gateway.url)
    assert sdk.recover_event_data().message == "Not Login Error"
    assert not bodies(gateway, gl.RECOVER)
    assert sdk.login(PID, "pw", user.p12_path).is_success
    result = sdk.recover_event_data()
    assert result.is_success, result.message
    assert [(r.branch_no, r.account, r.account_type, r.recover_type, r.recover_count) for r in result.data] == [
        ("6460", "1234567", "stock", "filled", 3), ("6460", "7654321", "futopt", "order", 1)]
    assert bodies(gateway, gl.RECOVER)[0].body == {"_json": 1, "clerk": "32800", "domn": "1", "sbdm": "0"}


def test_token_exchange_gateway_leg(gateway, user):
    cert_login_gateway(gateway, user)
    gateway.on(gl.THIRD, lambda call: gl.refusal("無行情權限"))
    sdk = m.CoreSDK(url=gateway.url)
    assert sdk.login(PID, "pw", user.p12_path).is_success
    with pytest.raises(ValueError, match="^Login Error, 無行情權限$"):
        sdk.exchange_realtime_token()
    assert bodies(gateway, gl.THIRD)[0].raw.endswith('{"_json":1,"auau":"TINDO"}')
