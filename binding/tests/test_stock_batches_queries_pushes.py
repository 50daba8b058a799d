"""Stock batches, order and symbol queries, account queries and pushed reports end to end."""
import datetime
import queue

import pytest

import _vorel_qon as m
from fake_gateway import futopt as gf
from fake_gateway import stock as gs
from fake_gateway import stock_account as gs_account
from fake_gateway.login import refusal
from stock_session import collect, session, user  # noqa: F401  (fixtures)
from log_reading import read_logged

LIMIT_30 = ("Exceeded the maximum limit for batch orders per order. Please reduce the number of orders in the "
            "batch order. Max of 30 orders.")


def order(symbol="2330", quantity=1000, price="500", user_def=None, market=m.MarketType.Common):
    return m.Order(m.BSAction.Buy, symbol, quantity, market, m.PriceType.Limit, m.TimeInForce.ROD,
                   m.OrderType.Stock, price, user_def)


def batch_rows(call):
    n = len([k for k in call.body if k.startswith("txse") or k.startswith("symb")])
    return gs.list_reply([gs.order_row(f"{i:011d}") for i in range(1, max(n, 1) + 1)])


def test_batch_place_sends_numbered_items_signed(session):
    session.gateway.on(gs.BATCH, batch_rows)
    orders = [order(f"{1000 + i}", user_def="ab cd" if i == 1 else None) for i in range(12)]
    result = session.stock.batch_place_order(session.stock_account, orders)
    assert result.is_success, result.message
    assert len(result.data) == 12
    call = session.calls(gs.BATCH)[-1]
    assert gs.verify_signature(call.body, session.desk.cert)
    body = gs.unsigned(call.body)
    assert body["_oxtp"] == "10" and body["symb10"] == "1009" and body["txsh12"] == 1000 and body["sess1"] == "0"
    assert "clor2" not in body
    keys = list(body)
    assert keys.index("lino10") < keys.index("lino2")


def test_batch_limits_and_item_checks_send_nothing(session):
    session.gateway.on(gs.BATCH, batch_rows)
    assert session.stock.batch_place_order(session.stock_account, [order()] * 31).message == LIMIT_30
    bad = [order(), order(), order(quantity=0), order(), order(price="x")]
    assert session.stock.batch_place_order(session.stock_account, bad).message == "Quantity must >= 1, input is 0"
    with pytest.raises(TypeError, match="^argument 'orders': Can't extract `str` to `Vec`$"):
        session.stock.batch_place_order(session.stock_account, "orders")
    assert not session.calls(gs.BATCH)
    assert session.stock.batch_place_order(session.stock_account, [order()] * 30).is_success
    empty = session.stock.batch_place_order(session.stock_account, [])
    assert empty.is_success
    assert session.last_body(gs.BATCH) == ('{"_json":1,"_oxtp":"10","clerk":"32800","comp":"6460","domn":"1",'
                                            '"sbdm":"0","sett":"1234567"}')


def test_batch_changes(session):
    placed = session.stock.place_order(session.stock_account, order()).data
    session.gateway.on(gs.BATCH, batch_rows)
    q = session.stock.make_modify_quantity_obj(placed, 2000)
    assert session.stock.batch_modify_quantity(session.stock_account, [q]).is_success
    assert session.last_body(gs.BATCH) == (
        '{"_json":1,"_oxtp":"20","clerk":"32800","comp":"6460","domn":"1","lino1":"0","sbdm":"0","sess":"0",'
        '"sett":"1234567","ttva1":2000,"txse1":"00000000001"}')
    p = session.stock.make_modify_price_obj(placed, "66")
    assert session.stock.batch_modify_price(session.stock_account, [p]).is_success
    assert '"ttpt1":"0","ttra1":"66","txse1":"00000000001"' in session.last_body(gs.BATCH)
    bare = session.stock.make_modify_price_obj(placed)
    assert session.stock.batch_modify_price(session.stock_account, [p, bare]).message == \
        "Not enough parameter to modify price"
    placed.order_no = None
    assert session.stock.batch_cancel_order(session.stock_account, [placed]).is_success
    assert session.last_body(gs.BATCH).endswith('"sett":"1234567","txse1":"00000000001"}')
    odd = session.stock.make_modify_quantity_obj(placed, 1500)
    assert session.stock.batch_modify_quantity(session.stock_account, [q, odd]).message == \
        "Quantity must be multiply of 1000, input is 1500"


def test_batch_reply_with_rows_passes_a_refusing_status(session):
    from fake_gateway import login as gl

    def refused_with_rows(call):
        reply = gl.refusal("部分失敗")
        reply["XBFTXORDS"] = {"XBFTXORDS": [gs.order_row()]}
        reply["TASystem"] = {"oprn": gs.BATCH}
        return reply

    session.gateway.on(gs.BATCH, refused_with_rows)
    assert len(session.stock.batch_place_order(session.stock_account, [order()]).data) == 1
    session.gateway.on(gs.BATCH, lambda call: {"TAStatus": gs.ok_status()})
    assert session.stock.batch_place_order(session.stock_account, [order()]).message == "查無資料"


def test_batch_lists_and_detail(session):
    today = datetime.date.today().strftime("%Y%m%d")
    session.gateway.on(gs.BATCH, lambda call: gs.list_reply(
        [{"_oxtp": 120, "date": "2024/01/05", "comp": 6460, "sett": "1234567", "txse": "77"}]
        if call.body["_oxtp"] == "120" else [gs.order_row()]))
    lists = session.stock.batch_order_lists(session.stock_account)
    assert lists.is_success and lists.data[0].batch_seq_no == "77"
    assert session.last_body(gs.BATCH) == (
        f'{{"_json":1,"_oxtp":"120","clerk":"32800","comp":"6460","date":"{today}","domn":"1","sbdm":"0",'
        f'"sett":"1234567"}}')
    assert "_sign" not in session.calls(gs.BATCH)[-1].body
    detail = session.stock.batch_order_detail(session.stock_account, lists.data[0])
    assert detail.is_success and detail.data[0].stock_no == "2330"
    assert '"_oxtp":"100"' in session.last_body(gs.BATCH) and '"date":"2024/01/05"' in session.last_body(gs.BATCH)
    session.gateway.on(gs.BATCH, lambda call: {"TAStatus": gs.ok_status()})
    assert session.stock.batch_order_lists(session.stock_account).data == []


def parse_failure(reason):
    return f"回傳格式解析失敗: 原因 {reason} 請洽所屬營業員"


def test_batch_detail_and_order_lists_that_cannot_be_read(session):
    session.gateway.on(gs.BATCH, lambda call: gs.list_reply(
        [{"_oxtp": 120, "date": "2024/01/05", "comp": 6460, "sett": "1234567", "txse": "77"}]))
    listed = session.stock.batch_order_lists(session.stock_account).data[0]
    no_date = {k: v for k, v in gs.order_row().items() if k != "date"}
    cases = [  # reply body, then the batch detail's result and the order list's result
        ({"TAStatus": gs.ok_status()}, [], "查無資料"),
        (gs.list_reply([]), [], []),
        (gs.list_reply([gs.order_row(), no_date]), parse_failure("missing field `date`"),
         parse_failure("missing field `date`")),
        (gs.list_reply([gs.order_row(txsh="1000")]),
         parse_failure('invalid type: string "1000", expected i64'),
         parse_failure('invalid type: string "1000", expected i64')),
        ({"TAStatus": gs.ok_status(), "XBFTXORDS": {"XBFTXORDS": gs.order_row()}},
         parse_failure("invalid type: map, expected a sequence"), parse_failure("invalid type: map, expected a sequence")),
    ]
    for body, detail, orders in cases:
        session.gateway.on(gs.BATCH, lambda call, body=body: body)
        session.gateway.on(gs.ORDER_QUERY, lambda call, body=body: body)
        got = [session.stock.batch_order_detail(session.stock_account, listed),
               session.stock.get_order_results(session.stock_account)]
        assert [r.data if r.is_success else r.message for r in got] == [detail, orders], body


def test_order_queries(session):
    today = datetime.date.today().strftime("%Y%m%d")
    session.gateway.on(gs.ORDER_QUERY, lambda call: gs.list_reply([gs.order_row(), gs.order_row("00000000002")]))
    results = session.stock.get_order_results(session.stock_account)
    assert [r.seq_no for r in results.data] == ["00000000001", "00000000002"]
    assert session.last_body(gs.ORDER_QUERY) == (
        f'{{"_json":1,"_zero":0,"clerk":"32800","comp":"6460","date":"{today}","domn":"1","sbdm":"0",'
        f'"sett":"1234567"}}')
    assert session.stock.get_order_results_detail(session.stock_account).is_success
    assert '"_verb":"1"' in session.last_body(gs.ORDER_QUERY)

    assert session.stock.order_history(session.stock_account, "2024/01/01", "20240131").is_success
    assert '"_verb":1,"_zero":0,"clerk":"32800","comp":"6460","date":"20240101","date1":"20240131"' in \
        session.last_body(gs.ORDER_QUERY)
    sent = len(session.calls(gs.ORDER_QUERY))
    for start, end, text in [("2024/01/01", "20240201", "Maximum query period is 30 days. Please adjust the parameters."),
                             ("2024-01-01", None, "日期格式錯誤")]:
        assert session.stock.order_history(session.stock_account, start, end).message == text
    assert len(session.calls(gs.ORDER_QUERY)) == sent
    session.gateway.on(gs.ORDER_QUERY, lambda call: {"TAStatus": gs.ok_status()})
    assert session.stock.get_order_results(session.stock_account).message == "查無資料"


def test_filled_history(session):
    today = datetime.date.today().strftime("%Y%m%d")
    session.gateway.on(gs.FILLED_QUERY, lambda call: gs.list_reply([gs.fill_row()], "XBFTXFILS"))
    fills = session.stock.filled_history(session.stock_account)
    assert fills.is_success and fills.data[0].filled_qty == 1000
    assert session.last_body(gs.FILLED_QUERY).endswith(f'"date":"{today}","domn":"1","sbdm":"0","sett":"1234567"}}')
    assert session.stock.filled_history(session.stock_account, None, "20200101").is_success
    assert f'"date":"{today}","date1":"20200101"' in session.last_body(gs.FILLED_QUERY)
    sent = len(session.calls(gs.FILLED_QUERY))
    for start, end, text in [("2024/01/01", "20240201", "Maximum query period is 30 days. Please adjust the parameters."),
                             ("20240301", "20240131", None), ("2024/01/01", "2024/01/31", None),
                             ("2024-01-01", None, "日期格式錯誤"), ("20240101", "20240231", "日期格式錯誤")]:
        result = session.stock.filled_history(session.stock_account, start, end)
        assert (start, end, result.message) == (start, end, text)
    assert len(session.calls(gs.FILLED_QUERY)) == sent + 2
    assert '"date":"20240101","date1":"20240131"' in session.last_body(gs.FILLED_QUERY)
    session.gateway.on(gs.FILLED_QUERY, lambda call: gs.list_reply([{"date": 1}], "XBFTXFILS"))
    assert session.stock.filled_history(session.stock_account).message.startswith("回傳格式解析失敗: 原因 ")


def test_symbol_information(session):
    session.gateway.on("GetNFSLists", lambda call: {"TAStatus": gs.ok_status()})
    assert session.stock.query_symbol_quote(session.stock_account, "2330").message == "查無資料"
    utc_today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%d")
    assert f'"date":"{utc_today}","domn":"1","lino":"0"' in session.last_body("GetNFSLists")
    session.stock.query_symbol_quote(session.stock_account, "2330", m.MarketType.Fixing)
    assert '"lino":"30"' in session.last_body("GetNFSLists")
    sent = len(session.calls("GetNFSLists"))
    assert session.stock.query_symbol_quote(session.stock_account, "2330", m.MarketType.Odd).message == \
        "不支援此 MarketType"
    assert len(session.calls("GetNFSLists")) == sent
    session.gateway.on("JetXPJDXJOB", lambda call: {"TAStatus": gs.ok_status(), "NFSLISTSS": {"NFSLISTSS": []}})
    snap = session.stock.query_symbol_snapshot(session.stock_account, None, [m.StockType.Stock, m.StockType.EtfAndEtn])
    assert snap.is_success and snap.data == []
    assert session.last_body("JetXPJDXJOB") == (
        f'{{"_json":1,"comp":"0","date":"{utc_today}","domn":"1","file":"LISTS","jdst":"0","lino":"0",'
        f'"mode":"2","peri":"0","ptid":"PUBLIC","revi":",[0,3]@JSON"}}')
    session.gateway.on("RepXBIFSINS", lambda call: {"TAStatus": gs.ok_status(),
                                                    "XBIFSINSS": {"XBIFSINSS": [{"XPIGAUGES": {"XPIGAUGES": []}}]}})
    assert session.stock.margin_quota(session.stock_account, "2330").message == "無資料"
    assert session.last_body("RepXBIFSINS").startswith('{"_json":1,"_mref":"2","clerk":"32800"')


def test_account_queries(session):
    session.gateway.on("WktXBFTXAcc", lambda call: {"TAStatus": gs.ok_status()})
    inv = session.accounting.inventories(session.stock_account)
    assert (inv.is_success, inv.data) == (True, [])
    assert session.last_body("WktXBFTXAcc") == ('{"_json":1,"clerk":"32800","comp":"6460","domn":"1","lino":"0",'
                                                 '"sbdm":"0","sess":"0","sett":"1234567","txcp":"IK1SBB"}')
    session.gateway.on("RepXBBASLDR", lambda call: {"TAStatus": gs.ok_status()})
    assert session.accounting.bank_remain(session.stock_account).message == "查無資料"
    assert session.accounting.unrealized_gains_and_loses(session.stock_account).data == []
    assert '"_oxtp":"301","asac":"0"' in session.last_body("RepXBBASLDR")
    session.gateway.on("RepXBBOPLDR", lambda call: {"TAStatus": gs.ok_status()})
    for rng, peri in [("3d", "5"), ("0d", "0"), ("3D", "0"), ("", "0")]:
        session.accounting.query_settlement(session.stock_account, rng)
        assert session.last_body("RepXBBOPLDR").startswith(f'{{"_json":1,"_oxtp":"300","asac":"0","clerk":"32800",'
                                                           f'"comp":"6460","domn":"1","peri":"{peri}"')
    with pytest.raises(TypeError, match="^argument 'range': 'NoneType' object cannot be converted to 'PyString'$"):
        session.accounting.query_settlement(session.stock_account, None)
    assert session.accounting.query_settlement(account=session.stock_account, range="1d").message == "查無資料"
    session.gateway.on("MTMXPXFIAST", lambda call: None if False else "null")
    assert session.accounting.maintenance(session.stock_account).message == "Empty response"
    assert session.sdk.accounting is not session.accounting
    with pytest.raises(TypeError, match="^No constructor defined$"):
        type(session.accounting)()


def test_realized_gains_take_the_date_of_the_day_trade_query(session):
    def quota(call):
        row = {"ggno": 1, "symb": "1101", "ggdd": "20240105"}
        return {"TAStatus": gs.ok_status(), "XBIFSINSS": {"XBIFSINSS": [{"XPIGAUGES": {"XPIGAUGES": [row]}}]}}

    session.gateway.on("RepXBIFSINS", quota)
    # No list, or no rows at its pointer: both readings succeed with an empty list.
    for member in [{}, {"XBBOPACCS": [{}]}, {"XBBOPACCS": [{"XBBOPRNSS": {}}]}]:
        session.gateway.on("RepXBBOPLDR", lambda call, member=member: {"TAStatus": gs.ok_status(), **member})
        for method in (session.accounting.realized_gains_and_loses, session.accounting.realized_gains_and_loses_summary):
            result = method(session.stock_account)
            assert (result.is_success, result.data) == (True, []), (member, result.message)
    assert '"agld":"20240105"' in session.last_body("RepXBBOPLDR")
    assert '"date":"20240105","domn":"1","peri":"9","sbdm":"0","sett":"1234567","txcp":"QDV"' in \
        session.last_body("RepXBBOPLDR")


NAN = float("nan")


def at(value, path):
    """The value at a dotted path of attributes and list indexes ("0.odd.lastday_qty")."""
    for step in path.split("."):
        value = value[int(step)] if step.isdigit() else getattr(value, step)
    return value


def by_stock(records):
    return sorted(records, key=lambda r: r.stock_no)  # the summary's rows come in no defined order


# The board-lot and the odd-lot figures of the account desk's cash position, each cell its own value.
INVENTORY_BOARD = {"lastday_qty": 2000, "buy_qty": 1000, "buy_filled_qty": 900, "buy_value": 580000, "today_qty": 2900,
                   "tradable_qty": 2100, "sell_qty": 300, "sell_filled_qty": 200, "sell_value": 120000}
INVENTORY_ODD = {"lastday_qty": 10, "buy_qty": 20, "buy_filled_qty": 30, "buy_value": 40, "today_qty": 50,
                 "tradable_qty": 60, "sell_qty": 70, "sell_filled_qty": 80, "sell_value": 90}

# Each query against the account desk's rows: how to call it, the class of what it returns, and the values
# the readers make of those rows.
QUERIES_WITH_ROWS = {
    "bank_remain": (lambda s: s.accounting.bank_remain(s.stock_account), "BankRemain", {
        # The USD row is skipped, the second TWD row read and dropped.
        "branch_no": "6460", "account": "1234567", "currency": "TWD", "balance": 1000000,
        "available_balance": 250000}),
    "inventories": (lambda s: s.accounting.inventories(s.stock_account), "Inventory", {
        "0.date": "2024/03/05", "0.account": "1234567", "0.branch_no": "6460", "0.stock_no": "2330",
        "0.order_type": m.OrderType.Stock, **{f"0.{k}": v for k, v in INVENTORY_BOARD.items()},
        **{f"0.odd.{k}": v for k, v in INVENTORY_ODD.items()},
        # A margin position carries no odd lots.
        "1.stock_no": "2303", "1.order_type": m.OrderType.Margin, **{f"1.{k}": v for k, v in INVENTORY_BOARD.items()},
        **{f"1.odd.{k}": 0 for k in INVENTORY_ODD}}),
    "unrealized_gains_and_loses": (lambda s: s.accounting.unrealized_gains_and_loses(s.stock_account),
                                   "UnrealizedData", {
        "0.date": "2021/08/09", "0.branch_no": "6460", "0.account": "1234567", "0.stock_no": "2303",
        "0.buy_sell": m.BSAction.Buy, "0.order_type": m.OrderType.Margin, "0.cost_price": 50.0,
        "0.tradable_qty": 1000, "0.today_qty": 1000, "0.unrealized_profit": 48650, "0.unrealized_loss": 0,
        "1.stock_no": "2330", "1.buy_sell": m.BSAction.Sell, "1.order_type": m.OrderType.Stock,
        "1.cost_price": 512.5}),
    "realized_gains_and_loses": (lambda s: s.accounting.realized_gains_and_loses(s.stock_account), "Realized", {
        "0.date": "2023/10/17", "0.branch_no": "6460", "0.account": "1234567", "0.stock_no": "1101",
        "0.buy_sell": m.BSAction.Sell, "0.filled_qty": 1000, "0.filled_price": 35.0,
        "0.order_type": m.OrderType.Stock, "0.realized_profit": 0, "0.realized_loss": 203,
        "1.stock_no": "2330", "2.filled_qty": 3000, "2.realized_profit": 1500}),
    "realized_gains_and_loses_summary": (
        lambda s: by_stock(s.accounting.realized_gains_and_loses_summary(s.stock_account).data), "RealizedSummary", {
            # Both dates are the day-trade row's date; the two 1101 rows make one group.
            "0.start_date": "20240105", "0.end_date": "20240105", "0.branch_no": "6460", "0.account": "1234567",
            "0.stock_no": "1101", "0.buy_sell": m.BSAction.Sell, "0.order_type": m.OrderType.Stock,
            "0.filled_qty": 4000, "0.filled_avg_price": 35.75, "0.realized_profit_and_loss": 1297,
            "1.stock_no": "2330", "1.filled_qty": 0, "1.filled_avg_price": NAN, "1.realized_profit_and_loss": 0}),
    "maintenance": (lambda s: s.accounting.maintenance(s.stock_account), "MaintenanceData", {
        "date": "2023/10/18", "branch_no": "6460", "account": "1234567",
        "maintenance_summary.margin_value": 1000000, "maintenance_summary.shortsell_value": 500000,
        "maintenance_summary.shortsell_margin": 450000, "maintenance_summary.collateral": None,
        "maintenance_summary.margin_loan_amt": 600000, "maintenance_summary.maintenance_ratio": 165.6067,
        "maintenance_detail.0.stock_no": "2330", "maintenance_detail.0.order_no": "A0001",
        "maintenance_detail.0.order_type": m.OrderType.Margin, "maintenance_detail.0.quantity": 1000,
        "maintenance_detail.0.price": 580.0, "maintenance_detail.0.cost_price": 50.0,
        "maintenance_detail.0.shortsell_margin": None, "maintenance_detail.0.collateral": 12.5,
        "maintenance_detail.0.margin_loan_amt": 348000, "maintenance_detail.0.maintenance_ratio": 166.66,
        "maintenance_detail.0.collateral_interest": 0.0, "maintenance_detail.0.margin_interest": 48.8,
        "maintenance_detail.0.shortsell_interest": None}),
    # Without "ptid" and "comp" the reply's account is the one asked about.
    "maintenance_without_account": (lambda s: s.accounting.maintenance(s.stock_account), "MaintenanceData", {
        "date": "2023/10/18", "branch_no": "6460", "account": "1234567", "maintenance_detail.0.stock_no": "2330"}),
    "query_settlement": (lambda s: s.accounting.query_settlement(s.stock_account, "3d"), "SettlementData", {
        "account.branch_no": "6460", "account.account": "1234567",
        "details.0.date": "2023/10/16", "details.0.settlement_date": "2023/10/18", "details.0.buy_value": 735500,
        "details.0.buy_fee": 313, "details.0.buy_settlement": -1429513, "details.0.buy_tax": 0,
        "details.0.sell_value": 770500, "details.0.sell_fee": 320, "details.0.sell_settlement": 0,
        "details.0.sell_tax": 2309, "details.0.total_bs_value": 1506000, "details.0.total_fee": 633,
        "details.0.total_tax": 2309, "details.0.total_settlement_amount": -1429513, "details.0.currency": "TWD",
        # A day without value rows carries its date alone.
        "details.1.date": "2023/10/17", "details.1.settlement_date": None, "details.1.total_fee": None}),
    "margin_quota": (lambda s: s.stock.margin_quota(s.stock_account, "2330"), "MarginShortQuota", {
        # The first row of kind 3; the day-trade row before it and the kind-3 row after it are not taken.
        "stock_no": "2330", "date": "2023/10/20", "shortsell_orig_quota": 100, "shortsell_tradable_quota": 90,
        "margin_orig_quota": 200, "margin_tradable_quota": 150, "margin_ratio": 60, "short_ratio": 90}),
    "daytrade_and_stock_info": (lambda s: s.stock.daytrade_and_stock_info(s.stock_account, "2330"),
                                "DayTradeStockInfo", {
        "stock_no": "2330", "date": "20240105", "daytrade_orig_quota": 5000, "daytrade_tradable_quota": 4000,
        "precollect_single": None, "precollect_accumulate": None, "status": None, "disposition_status": '"A"'}),
    "query_symbol_quote": (lambda s: s.stock.query_symbol_quote(s.stock_account, "2330"), "SymbolQuote", {
        "market": "TAI", "symbol": "2330", "istib_or_psb": True, "market_type": m.MarketType.Common, "status": 1,
        "reference_price": 780.0, "unit": 1000, "update_time": "13:30:00", "limitup_price": 858.0,
        "limitdown_price": 702.0, "open_price": 781.0, "high_price": 790.0, "low_price": 777.5,
        "last_price": 785.5, "total_volume": 25000, "total_transaction": 12000, "total_value": 19500000000,
        "last_size": 5, "last_transaction": 1, "last_value": 3900000, "bid_price": 785.0, "bid_volume": 120,
        "ask_price": 786.0, "ask_volume": 80}),
    "query_symbol_snapshot": (lambda s: s.stock.query_symbol_snapshot(s.stock_account), "SymbolQuote", {
        "0.symbol": "2330", "0.istib_or_psb": True, "0.total_value": 19500000000,
        "1.symbol": "0050", "1.istib_or_psb": False, "1.market_type": m.MarketType.IntradayOdd,
        "1.last_price": None}),
}


def same(got, want):
    return (got != got and want != want) or (got == want and type(got) is type(want))


@pytest.mark.parametrize("name", list(QUERIES_WITH_ROWS))
def test_queries_with_rows_reach_python_objects(session, name):
    query, class_name, expected = QUERIES_WITH_ROWS[name]
    desk = gs_account.AccountDesk().install(session.gateway)
    if name == "maintenance_without_account":
        del desk.maintenance["ptid"], desk.maintenance["comp"]
    result = query(session)
    if not isinstance(result, list):
        assert (result.is_success, result.message) == (True, None)
        result = result.data
    records = result if isinstance(result, list) else [result]
    assert records and {type(r).__name__ for r in records} == {class_name}
    got = {path: at(result, path) for path in expected}
    assert all(same(got[path], want) for path, want in expected.items()), (got, expected)


def test_reading_a_row_that_fails_fails_the_query_and_keeps_the_session(session):
    desk = gs_account.AccountDesk().install(session.gateway)
    # A second TWD balance row is read as well: without "dbpr" it fails the query.
    desk.balances = [gs_account.bank_row(), {"comp": 6460, "sett": "1", "curr": "TWD", "dbor": 1}]
    assert session.accounting.bank_remain(session.stock_account).message == "missing field `dbpr`"
    desk.inventories = [gs_account.inventory_row(fsda=1.5)]
    assert session.accounting.inventories(session.stock_account).message == \
        parse_failure("invalid type: floating point `1.5`, expected i32")
    desk.quotas = [gs_account.quota_row(1, ggdd="20240105"), gs_account.quota_row(3, ggdd=None)]
    assert session.stock.margin_quota(session.stock_account, "2330").message == \
        "invalid type: null, expected a string"
    # The day-trade look-up that names the realized-gains date fails alone: no realized-gains request.
    sent = len(session.calls(gs_account.GAINS))
    desk.quotas = [gs_account.quota_row(3)]
    assert session.accounting.realized_gains_and_loses(session.stock_account).message == "無資料"
    assert len(session.calls(gs_account.GAINS)) == sent
    desk.quotes = [gs_account.quote_row(bord=3)]
    assert session.stock.query_symbol_quote(session.stock_account, "2330").message == \
        "invalid type: integer `3`, expected a string"
    assert session.accounting.maintenance(session.stock_account).is_success


REALIZED = lambda s: s.accounting.realized_gains_and_loses(s.stock_account)  # noqa: E731
SUMMARY = lambda s: s.accounting.realized_gains_and_loses_summary(s.stock_account)  # noqa: E731
SETTLEMENT = lambda s: s.accounting.query_settlement(s.stock_account, "3d")  # noqa: E731


def gains_reply(body):
    """Answers the gains service with `body` as it stands: a reply that is no record at all."""
    return lambda call: body


@pytest.mark.parametrize("query, record", [(REALIZED, "RealizedResponse"), (SUMMARY, "RealizedResponse"),
                                           (SETTLEMENT, "SettlementResponse")], ids=["realized", "summary",
                                                                                     "settlement"])
def test_gains_and_settlement_replies_that_cannot_be_read(session, query, record):
    desk = gs_account.AccountDesk().install(session.gateway)
    for body, text in [("7", "invalid type: integer `7`, expected struct "),
                       ('"rows"', 'invalid type: string "rows", expected struct '),
                       ("null", "invalid type: null, expected struct ")]:
        session.gateway.on(gs_account.GAINS, gains_reply(body))
        assert query(session).message == text + record, body
    # A row that cannot be read fails the query.
    desk.install(session.gateway)
    desk.realized = [gs_account.realized_row(), gs_account.realized_row(opsh="1000")]
    desk.settlement_days = [gs_account.settlement_day(values=[gs_account.settlement_value(curr=5)])]
    assert query(session).message == parse_failure(
        'invalid type: string "1000", expected i32' if record == "RealizedResponse" else
        "invalid type: integer `5`, expected a string")
    assert session.accounting.maintenance(session.stock_account).is_success


def test_realized_gains_that_fail_after_their_date_look_up(session):
    # The look-up of the date succeeds; the realized-gains call itself is refused, or its reply unreadable.
    gs_account.AccountDesk().install(session.gateway)
    for reply, text in [(lambda call: refusal("查詢失敗"), "查詢失敗"),
                        (gains_reply("7"), "invalid type: integer `7`, expected struct RealizedResponse")]:
        session.gateway.on(gs_account.GAINS, reply)
        for query in (REALIZED, SUMMARY):
            looked_up, asked = len(session.calls(gs_account.QUOTAS)), len(session.calls(gs_account.GAINS))
            result = query(session)
            assert (result.is_success, result.data, result.message) == (False, None, text)
            assert (len(session.calls(gs_account.QUOTAS)), len(session.calls(gs_account.GAINS))) == \
                (looked_up + 1, asked + 1)


def test_quote_and_snapshot_refuse_markets_without_a_code_and_send_nothing(session):
    gs_account.AccountDesk().install(session.gateway)
    sent = len(session.gateway.calls)
    for market in (m.MarketType.Odd, m.MarketType.Emg, m.MarketType.EmgOdd, m.MarketType.UnSupported,
                   m.MarketType.UnDefined):
        for result in (session.stock.query_symbol_quote(session.stock_account, "2330", market),
                       session.stock.query_symbol_snapshot(session.stock_account, market)):
            assert (market, result.message) == (market, "不支援此 MarketType")
    assert len(session.gateway.calls) == sent
    for market, lino in [(m.MarketType.Fixing, "30"), (m.MarketType.IntradayOdd, "20"), (None, "0")]:
        assert session.stock.query_symbol_snapshot(session.stock_account, market).is_success
        assert session.calls(gs_account.SNAPSHOT)[-1].body["lino"] == lino


STOCK_QUERIES = [("get_order_results", ()), ("get_order_results_detail", ()), ("order_history", ("20240101",)),
                 ("filled_history", ()), ("batch_order_lists", ()), ("margin_quota", ("2330",)),
                 ("daytrade_and_stock_info", ("2330",)), ("query_symbol_quote", ("2330",)),
                 ("query_symbol_snapshot", ())]
ACCOUNT_QUERIES = [("inventories", ()), ("bank_remain", ()), ("unrealized_gains_and_loses", ()),
                   ("realized_gains_and_loses", ()), ("realized_gains_and_loses_summary", ()), ("maintenance", ()),
                   ("query_settlement", ("3d",))]


def test_every_query_needs_the_permission_of_its_domain_and_sends_nothing_without(gateway, user):
    from stock_session import Session
    accounting_only = Session(gateway, user, permissions=["StockAccounting"])
    trading_only = Session(gateway, user, permissions=["StockTrading"])
    sent = len(gateway.calls)
    for s, target, queries in [(accounting_only, accounting_only.stock, STOCK_QUERIES),
                               (trading_only, trading_only.accounting, ACCOUNT_QUERIES)]:
        for name, args in queries:
            result = getattr(target, name)(s.stock_account, *args)
            assert (name, result.message) == (name, "此 API KEY 未授權該功能")
    # The realized-gains queries do not even send their day-trade look-up.
    assert len(gateway.calls) == sent


def test_pushes_reach_their_callables(session):
    orders = collect(session.sdk.set_on_order)
    changes = collect(session.sdk.set_on_order_changed)
    fills = collect(session.sdk.set_on_filled)
    session.gateway.push("XBFTXORD", gs.order_row(txen="0", txec="委託成功"))
    session.gateway.push("XBFTXORD", gs.order_row(oxtp=30, ttck="9090"))
    session.gateway.push("XBFTXFIL", gs.fill_row())
    message, record = orders.get(timeout=10)
    assert message == "[0]委託成功" and record.stock_no == "2330" and type(record).__name__ == "OrderResult"
    message, record = changes.get(timeout=10)
    assert message == "交易所穩定價格機制啟動，剩餘口數已取消" and record.function_type == 30
    message, record = fills.get(timeout=10)
    assert message is None and record.filled_qty == 1000 and type(record).__name__ == "FilledData"


def test_undecodable_push_is_dropped_and_the_next_arrives(session, capfd):
    fills = collect(session.sdk.set_on_filled)
    session.gateway.push("XBFTXFIL", {"date": "x"})
    # No order callable is set: the bad report is still decoded and logged, not lost unseen.
    session.gateway.push("XBFTXORD", {"ordno": "unset-callable"})
    session.gateway.push("XBFTXFIL", gs.fill_row(fxse="after"))
    message, record = fills.get(timeout=10)
    assert record.filled_no == "after"
    with pytest.raises(queue.Empty):
        fills.get(timeout=0.2)
    errors = [line for line in read_logged(capfd).out.splitlines()
              if " ERROR] push body cannot be decoded: " in line]
    assert len(errors) == 2 and '"date":"x"' in errors[0] and "unset-callable" in errors[1]
    assert errors[0].endswith(', body={"date":"x"}') and errors[1].endswith(', body={"ordno":"unset-callable"}')


def test_a_burst_of_pushes_loses_and_doubles_nothing(session):
    fills = collect(session.sdk.set_on_filled)
    n = 500
    for i in range(n):
        session.gateway.push("XBFTXFIL", gs.fill_row(fxse=f"f{i}"))
    got = [fills.get(timeout=10)[1].filled_no for _ in range(n)]
    assert got == [f"f{i}" for i in range(n)]
    with pytest.raises(queue.Empty):
        fills.get(timeout=0.2)


def test_every_push_kind_is_logged_with_its_label_and_reaches_its_callable(session, capfd):
    sdk = session.sdk
    queues = [collect(s) for s in (sdk.set_on_order, sdk.set_on_order_changed, sdk.set_on_filled,
                                   sdk.set_on_futopt_order, sdk.set_on_order_futopt_changed, sdk.set_on_futopt_filled)]
    futopt = dict(txen="9", txec="x")
    pushes = [("XBFTXORD", gs.order_row(fxse="k0")), ("XBFTXORD", gs.order_row(oxtp=15, fxse="k1")),
              ("XBFTXFIL", gs.fill_row(fxse="k2")), ("XBFTXORD", gf.order_row(oxtp=0, mark="k3", **futopt)),
              ("XBFTXORD", gf.order_row(oxtp=30, mark="k4", **futopt)), ("XBFTXFIL", gf.fill_row(fxse="k5", **futopt))]
    for topic, body in pushes:
        session.gateway.push(topic, body)
    got = [q.get(timeout=10) for q in queues]
    assert [type(r).__name__ for _, r in got[:3]] == ["OrderResult", "OrderResult", "FilledData"]
    assert [(message, type(r).__name__) for message, r in got[3:]] == [
        ("[9]x", "FutOptOrderResult"), ("[9]x", "FutOptOrderResult"), ("[9]x", "FutOptFilledData")]
    labels = {}
    for line in read_logged(capfd).out.splitlines():
        for i in range(6):
            if f'"k{i}"' in line and " INFO] [notify" in line:
                labels[i] = line.split(" INFO] ", 1)[1].split(" body=", 1)[0]
    assert labels == {0: "[notify]", 1: "[notify order_change]", 2: "[notify filled]",
                      3: "[notify]", 4: "[notify order_change]", 5: "[notify filled]"}


def test_a_broken_change_history_keeps_its_report_and_is_named_in_an_error_line(session, capfd):
    broken = {"XBFTXSTTS": {"tttm": "t"}}  # one row where the list of rows belongs
    good = {"XBFTXSTTS": [{"tttp": 20, "tttm": "103500000", "ttov": 1000, "ttva": 0}]}
    session.gateway.on(gs.ORDER_QUERY, lambda call: gs.list_reply(
        [gs.order_row(XBFTXSTTS=good), gs.order_row("00000000002", XBFTXSTTS=broken)]))
    results = session.stock.get_order_results(session.stock_account)
    assert results.is_success, results.message
    assert [(r.seq_no, r.details is None) for r in results.data] == [("00000000001", False),
                                                                   ("00000000002", True)]
    orders = collect(session.sdk.set_on_order)
    session.gateway.push("XBFTXORD", gs.order_row("00000000003", txen="0", txec="ok", XBFTXSTTS=broken))
    message, record = orders.get(timeout=10)
    assert (record.seq_no, record.details) == ("00000000003", None)
    errors = [line for line in read_logged(capfd).out.splitlines()
              if " ERROR] " in line and "`XBFTXSTTS` of OrderResultHidden" in line]
    assert len(errors) == 2, errors
    assert errors[0].endswith("the record is kept without it: invalid type: map, expected a sequence")
