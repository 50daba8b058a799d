"""Starts the bundled fake gateway, logs in with a freshly made certificate and prints the accounts."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.abspath(os.path.join(os.path.dirname(__file__), "..")))

import _vorel_qon as m  # noqa: E402
from fake_gateway import FakeGateway, TestPki, login as gl  # noqa: E402

PERSONAL_ID = "A123456789"

pki = TestPki()
user = pki.user_cert(PERSONAL_ID, password="cert-password")
# The SDK verifies the gateway's certificate; trust the test CA for this run.
os.environ["SSL_CERT_FILE"] = pki.ca_path
os.chdir(tempfile.mkdtemp(prefix="vorel-example-"))  # the log folder goes here

with FakeGateway(pki) as gateway:
    gateway.on(gl.MFA, gl.MfaLogin(
        cert=user.cert,
        first=gl.login_body(PERSONAL_ID),
        second=gl.login_body(PERSONAL_ID, [gl.account_row(6460, "1234567"),
                                           gl.account_row(6460, "7654321", domn=2)])))
    sdk = m.CoreSDK(url=gateway.url)
    sdk.set_on_event(lambda code, message: print("event:", code, message))
    result = sdk.login(PERSONAL_ID, "login-password", user.p12_path, "cert-password")
    print(result)
    for account in result.data or []:
        print(account.branch_no, account.account, account.account_type, account.name)
    sdk.logout()
