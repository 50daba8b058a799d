"""Exact text forms of the stock account classes: nested records, lists and the two float layouts."""
import pytest

# The test kit is built by CMake beside the module; a pip install does not carry it.
kit = pytest.importorskip("_vorel_stock_testkit")

make = kit.make


def test_unrealized_data_prints_the_branch_before_the_account():
    # The test kit takes values in the record's declaration order: date, branch_no, account, ...
    u = make("UnrealizedData", ["20240305", "6460", "26", "2881", kit.BSAction.Buy, kit.OrderType.Margin,
                                    2.0, 3000, -1, 2**31 - 1, -(2**31)])
    assert (u.account, u.branch_no) == ("26", "6460")
    assert str(u) == repr(u) == """UnrealizedData {
    date: "20240305",
    branch_no: "6460",
    account: "26",
    stock_no: "2881",
    buy_sell: Buy,
    order_type: Margin,
    cost_price: 2.0,
    tradable_qty: 3000,
    today_qty: -1,
    unrealized_profit: 2147483647,
    unrealized_loss: -2147483648,
}"""
    attrs = [k for k, v in vars(type(u)).items() if type(v).__name__ == "getset_descriptor"]
    assert attrs[1:3] == ["account", "branch_no"]


def test_inventory_with_its_odd_lots():
    odd = make("InventoryOdd", [1, 2, 3, 4, 5, 6, 7, 8, 9])
    inv = make("Inventory", ["20240305", "26", "6460", "2881", kit.OrderType.Stock,
                                 10, 20, 30, 40, 50, 60, 70, 80, 90, odd])
    assert str(inv) == """Inventory {
    date: "20240305",
    account: "26",
    branch_no: "6460",
    stock_no: "2881",
    order_type: Stock,
    lastday_qty: 10,
    buy_qty: 20,
    buy_filled_qty: 30,
    buy_value: 40,
    today_qty: 50,
    tradable_qty: 60,
    sell_qty: 70,
    sell_filled_qty: 80,
    sell_value: 90,
    odd: InventoryOdd {
        lastday_qty: 1,
        buy_qty: 2,
        buy_filled_qty: 3,
        buy_value: 4,
        today_qty: 5,
        tradable_qty: 6,
        sell_qty: 7,
        sell_filled_qty: 8,
        sell_value: 9,
    },
}"""
    a, b = inv.odd, inv.odd
    assert a is not b and a != b and (a.sell_value, b.sell_value) == (9, 9)
    assert repr(a).startswith("<builtins.InventoryOdd object at 0x")


def settlement(date, amount):
    return make("Settlement", [date, None] + [amount] * 12 + ["TWD"])


@pytest.mark.parametrize(
    "details, details_text",
    [
        (None, "None"),
        (0, "[]"),
        (1, """[
        Settlement {
            date: "20240305",
            settlement_date: None,
            buy_value: 0,
            buy_fee: 0,
            buy_settlement: 0,
            buy_tax: 0,
            sell_value: 0,
            sell_fee: 0,
            sell_settlement: 0,
            sell_tax: 0,
            total_bs_value: 0,
            total_fee: 0,
            total_tax: 0,
            total_settlement_amount: 0,
            currency: "TWD",
        },
    ]"""),
    ],
)
def test_settlement_data(details, details_text):
    if details is not None:
        details = [settlement("20240305", 0) for _ in range(details)]
    account = make("Account", ["6460", "26"])
    s = make("SettlementData", [account, details])
    assert str(s) == repr(s) == f"""SettlementData {{
    account: AccountRes {{
        branch_no: "6460",
        account: "26",
    }},
    details: {details_text},
}}"""
    assert type(s.account).__name__ == "Account"
    assert (s.account.branch_no, s.account.account) == ("6460", "26")
    read = s.details
    if read is not None:
        read.append(settlement("x", None))
        assert len(s.details) == len(details)


def test_settlement_account_is_no_trading_account():
    account = make("SettlementData", [make("Account", ["6460", "26"]), None]).account
    with pytest.raises(TypeError) as info:
        kit.trading_account(account)
    assert str(info.value) == "argument 'account': 'Account' object cannot be converted to 'Account'"
    assert repr(account).startswith("<builtins.Account object at 0x")


def test_bank_remain():
    b = make("BankRemain", ["6460", "26", "TWD", -(2**63), 2**63 - 1])
    assert str(b) == """BankRemain {
    branch_no: "6460",
    account: "26",
    currency: "TWD",
    balance: -9223372036854775808,
    available_balance: 9223372036854775807,
}"""


def test_realized_and_summary_general_floats():
    r = make("Realized", ["20240305", "6460", "26", "2881", kit.BSAction.Sell, 1000, 0.00001,
                              kit.OrderType.Short, 5, -5])
    assert "    filled_price: 1e-5,\n" in str(r)
    s = make("RealizedSummary", ["20240301", "20240305", "6460", "26", "2881", kit.BSAction.Sell,
                                     kit.OrderType.Short, 1000, 1e16, 2**40])
    assert str(s).endswith("    filled_avg_price: 1e16,\n    realized_profit_and_loss: 1099511627776,\n}")


def detail(ratio, order_type=None):
    return make("MaintenanceDetail", ["2881", "x0001", order_type, 1000, 66.0, 65.5, None, 0.5, 20000, ratio,
                                          None, 1e-7, 1e20])


def test_maintenance_data_float_layouts():
    summary = make("MaintenanceSummary", [100, 200, None, 300, 400, 150.0])
    m = make("MaintenanceData", ["20240305", "6460", "26", summary, [detail(150.0, kit.OrderType.Margin)]])
    assert str(m) == repr(m) == """MaintenanceData {
    date: "20240305",
    branch_no: "6460",
    account: "26",
    maintenance_summary: MaintenanceSummary {
        margin_value: 100,
        shortsell_value: 200,
        shortsell_margin: None,
        collateral: 300,
        margin_loan_amt: 400,
        maintenance_ratio: 150.0,
    },
    maintenance_detail: [
        MaintenanceDetail {
            stock_no: "2881",
            order_no: "x0001",
            order_type: Margin,
            quantity: 1000,
            price: 66,
            cost_price: 65.5,
            shortsell_margin: None,
            collateral: 0.5,
            margin_loan_amt: 20000,
            maintenance_ratio: 150,
            collateral_interest: None,
            margin_interest: 0.0000001,
            shortsell_interest: 100000000000000000000,
        },
    ],
}"""
    empty = make("MaintenanceData", ["20240305", "6460", "26", summary, []])
    assert "    maintenance_detail: [],\n}" in str(empty)
    assert empty.maintenance_detail == []
    assert m.maintenance_detail[0].order_type == kit.OrderType.Margin
    assert detail(1.0).order_type is None


def test_quotas():
    q = make("MarginShortQuota", [None, "20240305", 1, None, 3, 4, -5, None])
    assert str(q) == """MarginShortQuota {
    stock_no: None,
    date: "20240305",
    shortsell_orig_quota: 1,
    shortsell_tradable_quota: None,
    margin_orig_quota: 3,
    margin_tradable_quota: 4,
    margin_ratio: -5,
    short_ratio: None,
}"""
    d = make("DayTradeStockInfo", ["2881", "20240305", None, 2, 3, None, 9, "處置\n"])
    assert str(d) == """DayTradeStockInfo {
    stock_no: "2881",
    date: "20240305",
    daytrade_orig_quota: None,
    daytrade_tradable_quota: 2,
    precollect_single: 3,
    precollect_accumulate: None,
    status: 9,
    disposition_status: "處置\\n",
}"""


def test_symbol_quote():
    values = ["TAISDAQ", "2881", True, kit.MarketType.IntradayOdd, None, 66.0, 1000, "13:30:00", 72.6, 59.4,
              None, 67.5, 65.25, 501.0, 10, 11, 12, 13, 14, 15, 0.05, None, 1e-5, 2**62]
    s = make("SymbolQuote", values)
    assert str(s) == """SymbolQuote {
    market: "TAISDAQ",
    symbol: "2881",
    istib_or_psb: true,
    market_type: IntradayOdd,
    status: None,
    reference_price: 66,
    unit: 1000,
    update_time: "13:30:00",
    limitup_price: 72.6,
    limitdown_price: 59.4,
    open_price: None,
    high_price: 67.5,
    low_price: 65.25,
    last_price: 501,
    total_volume: 10,
    total_transaction: 11,
    total_value: 12,
    last_size: 13,
    last_transaction: 14,
    last_value: 15,
    bid_price: 0.05,
    bid_volume: None,
    ask_price: 0.00001,
    ask_volume: 4611686018427387904,
}"""
    assert s.istib_or_psb is True and s.last_price == 501.0 and s.open_price is None
