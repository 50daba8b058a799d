"""The futures/options record classes, in the shape of stock_class_table: (attribute, kind, docstring)."""


def plain(names_kinds):
    return [(name, kind, "") for name, kind in (item.split(":", 1) for item in names_kinds.split())]


ORDER_RESULT = [
    ("function_type", "oi32", ""), ("date", "str", "日期 v"), ("seq_no", "str", ""), ("branch_no", "str", "帳號"),
    ("account", "str", "帳號"), ("order_no", "ostr", "委託書號 v"), ("asset_type", "oi32", "資產類別"),
    ("market", "ostr", "市場 v"), ("market_type", "E:FutOptMarketType", "市場"), ("symbol", "ostr", "商品代碼 v"),
    ("unit", "oi32", "交易單位"), ("currency", "ostr", "幣別"), ("expiry_date", "ostr", "到期日"),
    ("strike_price", "of64", "履約價"), ("call_put", "oE:CallPut", ""), ("buy_sell", "oE:BSAction", "買賣別  v"),
    ("symbol_leg2", "ostr", "商品代碼2"), ("expiry_date_leg2", "ostr", "到期月份2"),
    ("strike_price_leg2", "of64", "履約價2"), ("call_put_leg2", "oE:CallPut", "買賣權2"),
    ("buy_sell_leg2", "oE:BSAction", "買賣別2"), ("price_type", "oE:FutOptPriceType", ""),
    ("price", "of64", "價格 v"), ("after_price", "of64", "有效價格"), ("lot", "oi64", ""),
    ("after_lot", "oi32", "有效股數"), ("time_in_force", "oE:TimeInForce", "條件別 v"),
    ("order_type", "oE:FutOptOrderType", "交易別"), ("status", "oi32", "狀態"), ("is_pre_order", "bool", "是否預約單"),
    ("after_price_type", "oE:FutOptPriceType", "異動後委託價格別"), ("filled_lot", "oi32", "成交股/口數 v"),
    ("filled_money", "of64", "成交價金"), ("before_lot", "oi32", "原始有效股數"),
    ("before_price", "of64", "原始有效價格"), ("user_def", "ostr", ""), ("last_time", "str", "異動時間"),
    ("details", "oL:FutOptOrderDetail", ""), ("error_message", "ostr", ""),
]

FILLED = plain(
    "date:str branch_no:str account:str order_no:str symbol:str buy_sell:E:BSAction order_type:E:FutOptOrderType "
    "seq_no:ostr user_def:ostr filled_no:str filled_avg_price:f64 filled_lot:i32 filled_price:f64 filled_time:str")
FILLED += [("expiry_date", "ostr", "到期日"), ("strike_price", "of64", "履約價"), ("call_put", "oE:CallPut", ""),
           ("symbol_leg2", "ostr", "商品代碼2"), ("expiry_date_leg2", "ostr", "到期月份2"),
           ("strike_price_leg2", "of64", "履約價2"), ("call_put_leg2", "oE:CallPut", "買賣權2"),
           ("buy_sell_leg2", "oE:BSAction", "買賣別2")]

AMOUNTS = ("yesterday_balance today_balance initial_margin maintenance_margin clearing_margin today_equity "
           "today_deposit today_withdrawal today_trading_fee today_trading_tax receivable_premium payable_premium "
           "excess_margin available_margin disgorgement opt_pnl opt_value opt_long_value opt_short_value "
           "fut_realized_pnl fut_unrealized_pnl buy_lot sell_lot")
LEG_HEAD = "date:str branch_no:str account:str"
LEG_BODY = ("position_kind:i32 symbol:str expiry_date:str strike_price:of64 call_put:oE:CallPut buy_sell:E:BSAction "
            "price:of64 orig_lots:i64 tradable_lot:i64 order_type:oE:FutOptOrderType currency:ostr market_price:str "
            "initial_margin:f64 maintenance_margin:f64 clearing_margin:f64 initial_margin_all_single:f64 "
            "opt_value:f64 opt_long_value:f64 opt_short_value:f64 profit_or_loss:f64 premium:f64")

FUTOPT_CLASSES = {
    "FutOptOrderResult": ("FutOptOrderResult", True, True, ORDER_RESULT),
    "FutOptOrderDetail": ("FutOptOrderDetail", False, False, plain(
        "function_type:oi32 modified_time:str before_lot:oi64 after_lot:oi64 before_price:of64 after_price:of64 "
        "filled_money:of64 error_message:ostr status:oi32 err_msg:ostr")),
    "FutOptFilledData": ("FutOptFilledData", False, True, FILLED),
    "EstimateMargin": ("EstimateMargin", False, True, plain("date:str currency:str estimate_margin:f64")),
    "FutOptModifyPrice": ("FutOptModifyPrice", True, False, [
        ("txse", "str", "委託單號"), ("order_no", "str", "委託書號"), ("date", "str", "日期"), ("asty", "str", "資產類別"),
        ("market_type", "E:FutOptMarketType", ""), ("price_type", "E:FutOptPriceType", ""),
        ("stock_no", "str", "商品代碼"), ("new_price", "ostr", "異動後有效價格"),
        ("new_price_type", "oE:FutOptPriceType", "價格別異動")]),
    "FutOptModifyLot": ("FutOptModifyLot", True, False, [
        ("txse", "str", "委託單號"), ("order_no", "str", "委託書號"), ("date", "str", "日期"), ("asty", "str", "資產類別"),
        ("market_type", "E:FutOptMarketType", ""), ("symbol", "str", "商品代碼"),
        ("new_quantity", "i64", "異動後有效總量")]),
    "Equity": ("Equity", False, "json", plain(
        "date:str branch_no:str account:str currency:str " + " ".join(a + ":f64" for a in AMOUNTS.split()))),
    "Position": ("Position", False, True, plain(
        "date:str branch_no:str account:str position_kind:i32 order_no:str symbol:str expiry_date:str "
        "strike_price:of64 call_put:oE:CallPut buy_sell:E:BSAction price:of64 orig_lots:i64 tradable_lot:i64 "
        "order_type:oE:FutOptOrderType currency:ostr profit_or_loss:f64 market_price:str initial_margin:f64 "
        "maintenance_margin:f64 clearing_margin:f64 premium:f64")),
    "HybridPosition": ("HybridPosition", False, True, plain(
        LEG_HEAD + " is_spread:bool " + LEG_BODY + " spreads:oL:SpreadPosition")),
    "SpreadPosition": ("SpreadPosition", False, False, plain(LEG_HEAD + " " + LEG_BODY)),
    "CloseRecord": ("CloseRecord", False, True, plain(
        "date:str branch_no:str account:str position_kind:i32 order_no:str order_type:E:FutOptOrderType "
        "market:str symbol:str expiry_date:str strike_price:of64 call_put:oE:CallPut buy_sell:E:BSAction "
        "price:f64 orig_lots:i32 transaction_fee:of64 tax:of64")),
}
