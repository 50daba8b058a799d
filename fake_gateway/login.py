"""Login replies of the fake gateway: person records, account rows, permission entries, refusals, and a
scriptable handler for the certificate and API-key logins that checks the certificate proof."""
from __future__ import annotations

import base64
from dataclasses import dataclass, field
from typing import Any, Callable, Optional

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import padding

from .server import Call, ok_status

# Login services.
MFA = "AthMFAAUTHN"  # certificate login (both steps) and API-key login
PWD = "AthPWDAUTHN"  # DMA login
API = "AthAPIAUTHN"  # API-key DMA login
THIRD = "Ath3rdAUTHN"  # market-data authorisation
RECOVER = "XCPRecover"
FUTOPT_ITEMS = "GetNFOMacomExt"  # the futures/options product lists read after a login

# The (bzdm, bzsd, bzkd, bzsk) entry that grants each permission.
PERMISSION_ENTRIES = {
    "StockTrading": (1, 1, 2, 0),
    "StockAccounting": (1, 0, 0, 0),
    "FutoptTrading": (2, 1, 2, 0),
    "FutoptAccounting": (2, 0, 0, 0),
    "MarketData": (14, 1, 2, 1),
}


def refusal(cause: str, code: int = 1) -> dict:
    """A reply whose status block refuses the request with `cause`."""
    status = ok_status()
    status.update({"code": code, "cause": cause, "erro": "1"})
    return {"TAStatus": status}


def account_row(branch: int, account: str, *, domn: int = 1, name: str = "王小明", mode: int = 0,
                chst_25: Optional[int] = 0, chmm_21: Optional[str] = None, chmm_30: Optional[str] = None) -> dict:
    return {"comp": branch, "ptid": account, "domn": domn, "mode": mode, "chst_25": chst_25,
            "chmm_21": chmm_21, "chmm_30": chmm_30, "name": name}


def login_body(ptid: str, accounts: list = (), *, permissions: Optional[list] = None,
               lmor: Optional[str] = "tcp//127.0.0.1", **person: Any) -> dict:
    """A login reply: the person record, the account rows and (when given) the permission entries."""
    body = {"TAStatus": ok_status(), "XPSAUTHN": {"ptid": ptid, "lmor": lmor, **person},
            "XPPPARTYS": {"XPPPARTYS": list(accounts)}}
    if permissions is not None:
        body["XPSAZBIZS"] = {"XPSAZBIZS": [
            dict(zip(("bzdm", "bzsd", "bzkd", "bzsk"), PERMISSION_ENTRIES[p]), bzno=None, bzaz=0)
            for p in permissions]}
    return body


@dataclass
class MfaLogin:
    """Answers AthMFAAUTHN: the first step (password, auca 0, or API key, auca 300) with `first`, the
    certificate proof (auca 100) with `second` once its signature verifies with `cert`'s public key.
    A reply given as a callable is called with the Call."""

    cert: Any = None  # cryptography x509 certificate of the person
    first: Any = None
    second: Any = None
    proofs: list = field(default_factory=list)  # (call, verified) of every proof received

    def __call__(self, call: Call) -> Any:
        body = call.body if isinstance(call.body, dict) else {}
        if body.get("auca") == 100:
            ok = self.verify(body)
            self.proofs.append((call, ok))
            if not ok:
                return refusal("憑證驗章失敗")
            return self._answer(self.second, call)
        return self._answer(self.first, call)

    def verify(self, body: dict) -> bool:
        if self.cert is None:
            return True
        try:
            self.cert.public_key().verify(base64.b64decode(body["auth"]), body["auin"].encode(),
                                          padding.PKCS1v15(), hashes.SHA1())
        except Exception:
            return False
        return body.get("ause") == str(self.cert.serial_number)

    @staticmethod
    def _answer(reply: Any, call: Call) -> Any:
        return reply(call) if callable(reply) else reply


def symbol_row(txsy: str, symb: str, type: Any = 2, *, sptp: Optional[int] = None,
               orsy: Optional[str] = None) -> dict:
    """One row of a futures/options product list."""
    return {"txsy": txsy, "symb": symb, "sptp": sptp, "orsy": orsy, "type": type}


@dataclass
class SymbolLists:
    """Answers GetNFOMacomExt with the rows kept for the request's "lino" ("1" Future, "2" Option,
    "31" FutureNight, "32" OptionNight); a code without rows gets an empty list. A value given as a
    callable is called with the Call and its result is the whole reply body."""

    rows: dict = field(default_factory=dict)
    calls: list = field(default_factory=list)

    def __call__(self, call: Call) -> Any:
        self.calls.append(call)
        lino = call.body.get("lino") if isinstance(call.body, dict) else None
        rows = self.rows.get(lino, [])
        if callable(rows):
            return rows(call)
        return {"TAStatus": ok_status(), "NFOMACOMS": {"NFOMACOMS": list(rows)}}
