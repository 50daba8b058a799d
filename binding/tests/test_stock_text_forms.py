"""Exact text forms of representative stock record classes."""
import math

import pytest

# The test kit is built by CMake beside the module; a pip install does not carry it.
kit = pytest.importorskip("_vorel_stock_testkit")


def detail(function_type, time, before, after, price, money, status, err):
    return kit.make("OrderDetail", [function_type, time, before, after, price, price, money, status, err])


def order_result(**changes):
    values = dict(
        function_type=None, date="2024/03/05", seq_no="00000000001", branch_no="6460", account="26",
        order_no="x0001", asset_type=0, market="TAISDAQ", market_type=kit.MarketType.Common, stock_no="2881",
        buy_sell=kit.BSAction.Buy, price_type=kit.PriceType.Limit, price=66.0, quantity=2000,
        time_in_force=kit.TimeInForce.ROD, order_type=kit.OrderType.Stock, is_pre_order=True, status=10,
        after_price_type=None, after_price=65.5, unit=1000, after_qty=2000, filled_qty=0, filled_money=0,
        before_qty=None, before_price=1e16, user_def='a"b\\c\n台\u3000', last_time="10:00:00.000", details=None,
        error_message=None,
    )
    values.update(changes)
    return kit.make("OrderResult", list(values.values()))


ORDER_RESULT_HEAD = """OrderResult {
    function_type: None,
    date: "2024/03/05",
    seq_no: "00000000001",
    branch_no: "6460",
    account: "26",
    order_no: "x0001",
    asset_type: 0,
    market: "TAISDAQ",
    market_type: Common,
    stock_no: "2881",
    buy_sell: Buy,
    price_type: Limit,
    price: 66,
    quantity: 2000,
    time_in_force: ROD,
    order_type: Stock,
    is_pre_order: true,
    status: 10,
    after_price_type: None,
    after_price: 65.5,
    unit: 1000,
    after_qty: 2000,
    filled_qty: 0,
    filled_money: 0,
    before_qty: None,
    before_price: 10000000000000000,
    user_def: "a\\"b\\\\c\\n台\\u{3000}",
    last_time: "10:00:00.000",
"""


def test_order_result_with_detail_rows():
    rows = [detail(0, "10:00:00", 2000, 1000, None, 0.5, 30, None),
            detail(None, "10:01:00", None, None, 1e-7, -0.0, None, "錯誤\t")]
    r = order_result(details=rows)
    assert str(r) == repr(r) == ORDER_RESULT_HEAD + """    details: [
        OrderDetail {
            function_type: 0,
            modified_time: "10:00:00",
            before_qty: 2000,
            after_qty: 1000,
            before_price: None,
            after_price: None,
            filled_money: 0.5,
            status: 30,
            err_msg: None,
        },
        OrderDetail {
            function_type: None,
            modified_time: "10:01:00",
            before_qty: None,
            after_qty: None,
            before_price: 0.0000001,
            after_price: 0.0000001,
            filled_money: -0,
            status: None,
            err_msg: "錯誤\\t",
        },
    ],
    error_message: None,
}"""


def test_order_result_after_changes():
    r = order_result()
    r.details = []
    r.is_pre_order = False
    r.buy_sell = None
    r.price = 10
    r.error_message = ""
    text = str(r)
    assert "    details: [],\n    error_message: \"\",\n}" in text
    assert "    is_pre_order: false,\n" in text
    assert "    buy_sell: None,\n" in text
    assert "    price: 10,\n" in text


@pytest.mark.parametrize(
    "avg, price, avg_text, price_text",
    [
        (10.0, 66.0, "10.0", "66.0"),
        (0.00001, 1e16, "1e-5", "1e16"),
        (0.000015, 123456.789, "1.5e-5", "123456.789"),
        (0.0001, 9999999999999998.0, "0.0001", "9999999999999998.0"),
        (-0.0, -2.5e-300, "-0.0", "-2.5e-300"),
        (math.nan, math.inf, "NaN", "inf"),
        (-math.inf, 1.7976931348623157e308, "-inf", "1.7976931348623157e308"),
    ],
)
def test_filled_data_general_floats(avg, price, avg_text, price_text):
    f = kit.make("FilledData", ["20240305", "6460", "26", "x0001", "2881", kit.BSAction.Sell, kit.OrderType.DayTrade,
                                None, "00001", avg, 1000, price, "10:00:00.000", "ab1"])
    assert str(f) == repr(f) == f"""FilledData {{
    date: "20240305",
    branch_no: "6460",
    account: "26",
    order_no: "x0001",
    stock_no: "2881",
    buy_sell: Sell,
    order_type: DayTrade,
    seq_no: None,
    filled_no: "00001",
    filled_avg_price: {avg_text},
    filled_qty: 1000,
    filled_price: {price_text},
    filled_time: "10:00:00.000",
    user_def: "ab1",
}}"""
    # The attributes give the plain floats.
    assert (math.isnan(f.filled_avg_price) and math.isnan(avg)) or f.filled_avg_price == avg


@pytest.mark.parametrize(
    "value, text",
    [(1.0, "1"), (0.5, "0.5"), (1e20, "1" + "0" * 20), (1e-7, "0.0000001"), (math.nan, "NaN"),
     (-math.inf, "-inf"), (501.0, "501")],
)
def test_short_floats_of_optional_fields(value, text):
    assert f"    price: {text},\n" in str(order_result(price=value))


def test_batch_result():
    b = kit.make("BatchResult", [-3, "20240305", "6460", "26", "b\u200b1"])
    assert str(b) == repr(b) == """BatchResult {
    function_type: -3,
    date: "20240305",
    branch_no: "6460",
    account: "26",
    batch_seq_no: "b\\u{200b}1",
}"""


def test_recover():
    r = kit.make("Recover", ["6460", "26", "stock", "order", 2**63 - 1])
    assert str(r) == repr(r) == """Recover {
    branch_no: "6460",
    account: "26",
    account_type: "stock",
    recover_type: "order",
    recover_count: 9223372036854775807,
}"""
