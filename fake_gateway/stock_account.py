"""Stock account and symbol-information replies of the fake gateway, in the gateway's row shapes: bank
balance, inventories, unrealized and realized gains, settlement, maintenance, the quota rows and quotes.
`AccountDesk` answers every one of those queries from the rows it holds, telling the queries that share a
service apart by what their request carries."""
from __future__ import annotations

from typing import Any, Optional

from .server import Call, ok_status

INVENTORIES = "WktXBFTXAcc"
BALANCES = "RepXBBASLDR"  # the bank balance and the unrealized gains; "_oxtp" 301 is the unrealized query
GAINS = "RepXBBOPLDR"  # the realized gains and the settlement; "_oxtp" 300 is the settlement query
MAINTENANCE = "MTMXPXFIAST"
QUOTAS = "RepXBIFSINS"  # margin and day-trade quotas alike
QUOTE = "GetNFSLists"
SNAPSHOT = "JetXPJDXJOB"


def nested(key: str, rows: Any) -> dict:
    """The gateway's list wrapper: rows at "/<key>/<key>"."""
    return {key: {key: rows}}


def bank_row(curr: str = "TWD", dbor: int = 1000000, dbpr: int = 250000, **extra: Any) -> dict:
    row = {"comp": 6460, "sett": "1234567", "curr": curr, "dbor": dbor, "dbpr": dbpr}
    row.update(extra)
    return row


def inventory_row(symb: str = "2330", fsno: int = 0, **extra: Any) -> dict:
    """Board-lot cells "fsd*", odd-lot cells "fsc*"; "fsno" 0 is a cash position, 3 a margin one. Every cell
    holds a value of its own, so that a cell read into the wrong field shows."""
    row = {"date": "2024/03/05", "ptid": "1234567", "comp": 6460, "symb": symb, "note": "", "fsno": fsno,
           "fsda": 2000, "fsdo": 1000, "fsdr": 900, "fsdm": 580000, "fsdz": 2900, "fsca": 2100, "fsco": 300,
           "fscr": 200, "fscm": 120000, "fsde": 10, "fsdb": 20, "fsdv": 30, "fsdn": 40, "fsdw": 50, "fsce": 60,
           "fscb": 70, "fscv": 80, "fscn": 90}
    row.update(extra)
    return row


def unrealized_row(**extra: Any) -> dict:
    row = {"date": "2021/08/09", "sett": "1234567", "comp": 6460, "symb": "2303", "losh": 1, "astr": 3, "aspr": 50,
           "asvs": 1000, "assh": 1000, "jodo30060": 48650, "joco30060": 0}
    row.update(extra)
    return row


def realized_row(symb: str = "1101", qty: int = 1000, price: float = 35.0, profit: int = 0, loss: int = 0,
                 **extra: Any) -> dict:
    """A closing fill; its profit and loss sit in the journal list "XBBOPAST"."""
    row = {"date": "2023/10/17", "comp": 6460, "sett": "1234567", "symb": symb, "losh": 2, "opsh": qty, "oppr": price,
           "astr": 0, "XBBOPAST": [{"jodo10060": profit, "joco10060": loss}]}
    row.update(extra)
    return row


def settlement_value(**extra: Any) -> dict:
    row = {"setd": "2023/10/18", "cror1": 735500, "crtx10": 313, "cror1000": 1429513, "crtx20": 0, "dbor1": 770500,
           "crmx10": 320, "dbor1000": 0, "crmx20": 2309, "curr": "TWD"}
    row.update(extra)
    return row


def settlement_day(date: str = "2023/10/16", values: Optional[list] = None) -> dict:
    return {"date": date, **nested("XBBOPLDRS", [settlement_value()] if values is None else values)}


def maintenance_body(details: Optional[list] = None, **extra: Any) -> dict:
    """The member "XPXFIAST": the account's summary with its positions under "XPXFSINSS"."""
    body = {"scvd": "2023/10/18", "ptid": "1234567", "comp": 6460, "dbor": 1000000, "cror": 500000, "dbpr": 450000,
            "dbba": None, "crpr": 600000, "scrn": 165.6067}
    body.update(nested("XPXFSINSS", [maintenance_detail()] if details is None else details))
    body.update(extra)
    return body


def maintenance_detail(**extra: Any) -> dict:
    row = {"symb": "2330", "cixx": "A0001", "txtr": 3, "txsh": 1000, "m2mp": 580, "txpr": 50.0, "dbpr": None,
           "dbba": 12.5, "crpr": 348000, "m2tp": 166.66, "dbtx": 0, "crif": 48.8, "dbif": None}
    row.update(extra)
    return row


def quota_row(ggno: int, **extra: Any) -> dict:
    """Kind 3 carries the margin and short-sale quotas, every other kind the day-trade values."""
    row = {"ggno": ggno, "symb": "2330", "ggdd": "2023/10/20"}
    row.update(extra)
    return row


def quote_row(**extra: Any) -> dict:
    row = {"mark": "TAI", "symb": "2330", "bord": "3", "lino": 0, "shar": 1, "refe": 780, "txun": 1000,
           "time": "13:30:00", "snul": 858, "snll": 702, "snop": 781, "snhi": 790, "snlo": 777.5, "sndp": 785.5,
           "snvo": 25000, "sntn": 12000, "sntu": 19500000000, "sndv": 5, "sndt": 1, "sndm": 3900000, "snbp": 785,
           "snbv": 120, "snap": 786, "snav": 80}
    row.update(extra)
    return row


class AccountDesk:
    """Answers the stock account and symbol-information queries with the rows it holds; a test changes
    a list before the call to shape the reply. Install it with `install(gateway)`."""

    def __init__(self) -> None:
        self.balances = [bank_row("USD", 7, 7), bank_row(), bank_row(dbor=-5, dbpr=-6)]
        self.inventories = [inventory_row("2330", 0), inventory_row("2303", 3)]
        self.unrealized = [unrealized_row(), unrealized_row(symb="2330", losh=2, astr=0, aspr=512.5)]
        self.realized = [realized_row(loss=203), realized_row("2330", 0, 500.0), realized_row(qty=3000, price=36.0,
                                                                                               profit=1500)]
        self.settlement_days = [settlement_day(), settlement_day("2023/10/17", [])]
        self.maintenance = maintenance_body()
        self.quotas = [quota_row(1, ggdd="20240105", ggso=5000, ggsr=4000, ggax="A"),
                       quota_row(3, ggso=100, ggsr=90, gglo=200, gglr=150, gglx=60, ggsx=90),
                       quota_row(3, ggso=1)]
        self.quotes = [quote_row(), quote_row(symb="0050", bord="0", lino=20, sndp=None)]

    def install(self, gateway) -> "AccountDesk":
        for oprn in (INVENTORIES, BALANCES, GAINS, MAINTENANCE, QUOTAS, QUOTE, SNAPSHOT):
            gateway.on(oprn, self)
        return self

    def __call__(self, call: Call) -> dict:
        reply = {"TAStatus": ok_status()}
        oprn, oxtp = call.oprn, call.body.get("_oxtp")
        if oprn == INVENTORIES:
            reply["XBFTXACC"] = nested("XBBACCFSS", self.inventories)
        elif oprn == BALANCES and oxtp == "301":
            reply.update(nested("XBBASLDRS", [nested("XBBASSETS", self.unrealized)]))
        elif oprn == BALANCES:
            reply.update(nested("XBBASLDRS", [nested("XBBASLDRS", self.balances)]))
        elif oprn == GAINS and oxtp == "300":
            reply["XBBOPACCS"] = {"ptid": call.body["sett"], "comp": int(call.body["comp"]),
                                  "XBBOPACCS": self.settlement_days}
        elif oprn == GAINS:
            reply.update(nested("XBBOPACCS", [nested("XBBOPRNSS", self.realized)]))
        elif oprn == MAINTENANCE:
            reply["XPXFIAST"] = self.maintenance
        elif oprn == QUOTAS:
            reply.update(nested("XBIFSINSS", [nested("XPIGAUGES", self.quotas)]))
        elif oprn == QUOTE:
            reply["NFSLISTS"] = self.quotes[0]
        elif oprn == SNAPSHOT:
            reply.update(nested("NFSLISTSS", self.quotes))
        return reply
