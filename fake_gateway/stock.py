"""Stock replies of the fake gateway: order-result rows, fills, batch rows, a trading desk that answers
order requests from what they carry, and the check of a request's signature with the person's
certificate."""
from __future__ import annotations

import base64
import itertools
import threading
from typing import Any, Optional

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import padding

from .server import Call, compact, ok_status

ORDER = "SetXBFTXOrd"
BATCH = "BatXBFTXOrd"
ORDER_QUERY = "GetXBFTXOrd"
FILLED_QUERY = "GetXBFTXFIL"


def signing_values(body: dict, keys: list[str]) -> str:
    return ",".join(body[k] if isinstance(body[k], str) else compact(body[k]) for k in keys)


def verify_signature(body: dict, cert) -> bool:
    """True when "_sign" is the person's signature over the members named by "_sigf"."""
    try:
        keys = body["_sigf"].split(",")
        if keys != sorted(k for k in body if k not in ("_sigs", "_sigf", "_sign")):
            return False
        cert.public_key().verify(base64.b64decode(body["_sign"]), signing_values(body, keys).encode(),
                                 padding.PKCS1v15(), hashes.SHA1())
    except Exception:
        return False
    return body.get("_sigs") == str(cert.serial_number)


def unsigned(body: dict) -> dict:
    return {k: v for k, v in body.items() if k not in ("_sigs", "_sigf", "_sign")}


def order_row(seq: str = "00000000001", *, symbol: str = "2330", order_no: Optional[str] = "x0001", lino: int = 0,
              sess: Optional[int] = 0, losh: int = 1, txpt: int = 0, txpr: Optional[float] = 500.0,
              txsh: int = 1000, oxtp: int = 0, date: str = "2024/01/05", txst: int = 10, **extra: Any) -> dict:
    row = {"_oxtp": oxtp, "domn": 1, "date": date, "lino": lino, "sess": sess, "txse": seq, "comp": 6460,
           "sett": "1234567", "comm": order_no, "asty": 1, "mark": "TSE", "symb": symbol, "losh": losh,
           "txpt": txpt, "txpr": txpr, "txsh": txsh, "txcn": 0, "txst": txst, "txtr": 0, "tttm": "103000000",
           "txtm": "103000000"}
    row.update(extra)
    return row


def fill_row(seq: str = "00000000001", *, qty: int = 1000, price: float = 500.0, fxse: str = "f0001",
             **extra: Any) -> dict:
    row = {"date": "2024/01/05", "comp": 6460, "sett": "1234567", "comm": "x0001", "symb": "2330", "losh": 1,
           "txtr": 0, "txse": seq, "fxse": fxse, "agpr": price, "agsh": qty, "fxpr": price, "fxtm": "103001000",
           "clor": None}
    row.update(extra)
    return row


def order_reply(row: dict) -> dict:
    return {"TAStatus": ok_status(), "XBFTXORD": row}


def list_reply(rows: list, key: str = "XBFTXORDS") -> dict:
    return {"TAStatus": ok_status(), key: {key: rows}}


class TradingDesk:
    """Answers single order requests with an order result built from the request, numbering the orders;
    every request is checked for the person's signature."""

    def __init__(self, cert=None) -> None:
        self.cert = cert
        self.signatures: list[bool] = []
        self._seq = itertools.count(1)
        self._lock = threading.Lock()

    def __call__(self, call: Call) -> Any:
        body = call.body
        with self._lock:
            self.signatures.append(self.cert is None or verify_signature(body, self.cert))
            seq = f"{next(self._seq):011d}"
        price = body.get("txpr")
        return order_reply(order_row(
            body.get("txse", seq), symbol=body.get("symb", "2330"), txsh=body.get("txsh", 1000),
            txpr=float(price) if isinstance(price, str) else None, oxtp=int(body.get("_oxtp", "0")),
            clor=body.get("clor")))
