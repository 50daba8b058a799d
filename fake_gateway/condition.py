"""Condition-order service of the fake gateway: placements and the cancel arrive signed through the set
call, look-ups through the get call (which shares its function with the order query, told apart by its
interface code). The desk checks every set request's signature, numbers the condition orders it accepts
and lists them back from what the placements carried: a listing shows the orders placed under the same
domain and night line as the listing's request."""
from __future__ import annotations

import itertools
import json
import threading
from typing import Any, Callable, Optional

from .server import Call, ok_status
from .stock import verify_signature

CONDITION_SET = "AtxXBFTXORD"
CONDITION_GET = "GetXBFTXOrd"
INTF = "LTWMORVAT"

PLACEMENTS = ("Subscribe", "Subscribe2", "SubscribeAPI", "SplitSmartOrder", "SubscribeDT")


def reply(code: str = "0", advisory: str = "") -> dict:
    return {"replyCode": code, "advisory": advisory}


def placed(guid: Optional[str], code: str = "0", advisory: str = "") -> dict:
    result = {} if guid is None else {"GUID": guid}
    return {"TAStatus": ok_status(), "RESPONSE": {"SmartOrderResponse": result, "reply": reply(code, advisory)}}


def detail_row(guid: str = "g0001", account: str = "1234567", symbol: str = "2330", **extra: Any) -> dict:
    row = {"guid": guid, "batchNo": "", "sOrderLevel": "0", "statusTime": "", "orderkindNoName": None,
           "parentGUID": None, "ticketID": symbol, "amount": "1000", "childBatchNo": "", "acno": account,
           "contentConvert": "", "notifyConvert": "", "buySellConvert": "", "productConvert": symbol,
           "priceConvert": "", "stockNosConvert": "", "matchNosConvert": "", "subscribeTime": "", "stDate": "",
           "statusCodeConvert": "", "statusErrorConvert": None, "detailRecordsCount": "0", "detailRecords": [],
           "parentChildRecordsCount": "0", "parentChildRecords": []}
    row.update(extra)
    return row


def child_row(guid: Optional[str] = "k0001", account: str = "1234567", **extra: Any) -> dict:
    """One child record of a condition order: a row of its "detailRecords" or "parentChildRecords"."""
    row = {"guid": guid, "acno": account, "contentConvert": "", "notifyConvert": "", "buySellConvert": "",
           "productConvert": "", "priceConvert": "", "stockNosConvert": "", "matchNosConvert": "", "stDate": "",
           "statusCodeConvert": "", "statusErrorConvert": ""}
    row.update(extra)
    return row


def details(rows: Optional[list], code: str = "0", advisory: str = "") -> dict:
    response = {"reply": reply(code, advisory)}
    if rows is not None:
        response["responses"] = rows
    return {"TAStatus": ok_status(), "RESPONSE": response}


def parent_of(body: dict) -> dict:
    """The parent subscription record of a placement's body."""
    if "pso" in body:
        return body["pso"]["po"]
    return body.get("sO_P", body)


class ConditionDesk:
    """Accepts condition orders (guids "c0001", ...), cancels them and lists them. `requests` keeps each
    call's service name and decoded body; `signatures` the verdict on each set request."""

    def __init__(self, cert=None, order_query: Optional[Callable[[Call], Any]] = None) -> None:
        self.cert = cert
        self.order_query = order_query
        self.signatures: list[bool] = []
        self.requests: list[tuple[str, Any]] = []
        self.orders: dict[str, dict] = {}
        self.books: dict[str, tuple[str, Optional[str]]] = {}
        self._guids = itertools.count(1)
        self._lock = threading.Lock()

    def install(self, gateway) -> "ConditionDesk":
        if self.order_query is None:
            self.order_query = gateway.handlers.get(CONDITION_GET, gateway.default_handler)
        gateway.on(CONDITION_SET, self.set_call)
        gateway.on(CONDITION_GET, self.get_call)
        return self

    @staticmethod
    def _book(call: Call) -> tuple[str, Optional[str]]:
        """The domain ("1" stock, "2" futures/options) and night line a request belongs to."""
        return call.body.get("domn", ""), call.body.get("lino")

    def _take(self, call: Call) -> tuple[str, Any]:
        webapi = call.body.get("webapi", "")
        try:
            body = json.loads(call.body.get("request", ""))
        except ValueError:
            body = None
        with self._lock:
            self.requests.append((webapi, body))
        return webapi, body

    def set_call(self, call: Call) -> Any:
        with self._lock:
            self.signatures.append(self.cert is None or verify_signature(call.body, self.cert))
        webapi, body = self._take(call)
        if webapi in PLACEMENTS and isinstance(body, dict):
            parent = parent_of(body)
            content = parent.get("si1") or {}
            with self._lock:
                guid = f"c{next(self._guids):04d}"
                self.orders[guid] = detail_row(guid, content.get("acno", ""), content.get("ticketID", ""),
                                               stDate=parent.get("stDate", ""))
                self.books[guid] = self._book(call)
            return placed(guid)
        if webapi == "CancelSubScribe" and isinstance(body, dict):
            with self._lock:
                gone = self.orders.pop(body.get("guid", ""), None)
            return {"TAStatus": ok_status(),
                    "RESPONSE": {"reply": reply("0" if gone else "1", "刪單成功" if gone else "查無此單")}}
        return {"TAStatus": ok_status(), "RESPONSE": {"reply": reply("9", "unknown service")}}

    def get_call(self, call: Call) -> Any:
        if call.intf != INTF:
            return self.order_query(call)
        webapi, body = self._take(call)
        book = self._book(call)
        with self._lock:
            rows = [r for guid, r in self.orders.items() if self.books[guid] == book]
        if webapi in ("QByGuid", "QByGuidDT") and isinstance(body, dict):
            rows = [r for r in rows if r["guid"] == body.get("guid")]
        return details(rows)
