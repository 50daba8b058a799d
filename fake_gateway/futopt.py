"""Futures/options replies of the fake gateway: order-result rows and fills as the gateway sends them,
a desk that answers futures/options order requests from what they carry (checking the person's
signature)."""
from __future__ import annotations

import itertools
import threading
from typing import Any, Optional

from .server import ok_status
from .stock import ORDER, order_reply, verify_signature  # noqa: F401  (ORDER: the same service)



def order_row(seq: str = "00000000001", *, symbol: Optional[str] = "TXF", lino: int = 1, losh: int = 1,
              txpt: int = 0, txpr: Optional[float] = 20000.0, txsh: int = 1, oxtp: int = 0, txst: int = 10,
              **extra: Any) -> dict:
    row = {"_oxtp": oxtp, "domn": 2, "date": "2024/01/05", "lino": lino, "sess": 0, "txse": seq, "comp": 6460,
           "sett": "7654321", "comm": "f0001", "asty": 2, "mark": "TAIMEX", "symb": symbol, "exdt": 202403,
           "losh": losh, "txpt": txpt, "txpr": txpr, "txsh": txsh, "txcn": 0, "txtr": 2, "txst": txst,
           "tttm": "103000000", "txtm": "103000000"}
    row.update(extra)
    return row


def fill_row(seq: str = "00000000001", *, lot: int = 1, price: float = 20000.0, fxse: str = "f0001",
             **extra: Any) -> dict:
    row = {"domn": 2, "date": "2024/01/05", "comp": 6460, "sett": "7654321", "comm": "f0001", "symb": "TXF", "losh": 1,
           "txtr": 2, "txse": seq, "clor": None, "fxse": fxse, "agpr": price, "agsh": lot, "fxpr": price,
           "fxtm": "103001000"}
    row.update(extra)
    return row


class FutoptDesk:
    """Answers futures/options order requests with an order result built from the request, numbering the
    new orders; every request is checked for the person's signature."""

    def __init__(self, cert=None) -> None:
        self.cert = cert
        self.signatures: list[bool] = []
        self._seq = itertools.count(1)
        self._lock = threading.Lock()

    def __call__(self, call) -> Any:
        body = call.body
        with self._lock:
            self.signatures.append(self.cert is None or verify_signature(body, self.cert))
            seq = f"{next(self._seq):011d}"
        price = body.get("txpr", body.get("ttra"))
        lino = body.get("lino", "1")
        return order_reply(order_row(
            body.get("txse", seq), symbol=body.get("symb"), txsh=body.get("txsh", body.get("ttva", 1)),
            txpr=float(price) if isinstance(price, str) else None, oxtp=int(body.get("_oxtp", "0")),
            lino=int(lino) if lino.isdigit() else 0, clor=body.get("clor")))


MARGIN = "WktXBFTXAcc"  # the estimated margin (and the stock inventories) service


def margin_reply(joco500: Optional[float] = 179000.0, jodo500: Optional[float] = 0.0) -> dict:
    row = {"date": "2024/01/05", "curr": "TWD", "joco500": joco500, "jodo500": jodo500}
    return {"TAStatus": ok_status(), "XBFTXACC": {k: v for k, v in row.items() if v is not None}}
