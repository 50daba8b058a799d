"""Futures/options account replies of the fake gateway: margin equity, single and hybrid positions
(with their spread legs) and closed positions, in the gateway's row shapes."""
from __future__ import annotations

from typing import Any

from .server import ok_status

EQUITY = "GetCAFMAFun"
CLOSED = "GetOBBInvoi"
POSITIONS = "GetOBBPosit"  # single and hybrid alike; the body tells them apart


def rows_reply(key: str, rows: Any) -> dict:
    """Rows at "/<key>/<key>"; None leaves the list out."""
    body = {"TAStatus": ok_status()}
    if rows is not None:
        body[key] = {key: rows}
    return body


def equity_row(**extra: Any) -> dict:
    """Every amount is a debit ("db") and credit ("cr") pair."""
    row = {"date": "2024/03/05", "comp": 15901, "sett": 7654321, "curr": "TWD", "dbor0": 1000000, "cror0": 0,
           "dbor90": 1030000, "cror90": 0, "dbor1000": 949530, "cror1000": 0}
    row.update(extra)
    return row


def position_row(**extra: Any) -> dict:
    row = {"date": "2024/03/05", "comp": 15901, "sett": 7654321, "coli": 1, "comm": "x0001", "symb": "TXO",
           "exdt": 202404, "stpr": 163000, "capu": 1, "losh": 2, "pric": 125.5, "lots": 3, "polt": 2, "ortr": 2,
           "curr500": "TWD", "jocd360": "20500.0000", "jodo360": 1000, "joco360": 400}
    row.update(extra)
    return row


def spread_leg(symbol: str, losh: int) -> dict:
    return {"date": "2024/03/05", "comp": 15901, "sett": 7654321, "lino": 0, "coli": 1, "symb": symbol,
            "exdt": 202404, "stpr": 163000, "capu": 2, "losh": losh, "pric": 80, "lots": 1, "polt": 1, "ortr": 0,
            "curr": "TWD", "joco": 20000, "jocd360": "81.0"}


def hybrid_row(legs: Any = None, **extra: Any) -> dict:
    """A spread ("lino" 20) with its legs under "OBBPOSIT" when given."""
    row = {"date": "2024/03/05", "comp": 15901, "sett": 7654321, "lino": 20, "coli": 2, "symb": "TXO",
           "exdt": 202404, "stpr": None, "losh": 1, "lots": 1, "polt": 1, "ortr": 4, "joco": 36000,
           "jocd360": "20500.0"}
    if legs is not None:
        row["OBBPOSIT"] = legs
    row.update(extra)
    return row


def journal_entry(jono: int, joco: float, jodo: float = 0) -> dict:
    return {"jono": jono, "curr": "TWD", "acco": "A1", "joco": joco, "jocr": 0, "jocv": 0, "joci": 0, "jodo": jodo,
            "jodr": 0, "jodv": 0, "jodi": 0}


def close_row(**extra: Any) -> dict:
    """A closed position whose journal entries carry its fee (entry 10) and tax (entry 20)."""
    row = {"date": "2024/03/05", "comp": 15901, "sett": 7654321, "coli": 1, "comm": "x0001", "ortr": 1,
           "mark": "TAIMEX", "symb": "TXF", "exdt": 202404, "stpr": None, "capu": None, "losh": 2, "pric": 20847,
           "lots": 2, "CAFJOURNS": {"CAFJOURNS": [journal_entry(10, 60), journal_entry(20, 35, 1)]}}
    row.update(extra)
    return row
