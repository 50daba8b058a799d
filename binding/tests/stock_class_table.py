"""The stock record classes as Python code sees them: attributes in order, their kinds and docstrings,
whether they are settable and whether the class prints its debug text. Kinds: str, i32, i64, f64, bool,
"E:Enum", "R:Record", "L:Record" (a list of records); a leading "o" marks an optional field."""

# (attribute, kind, docstring)
ORDER_RESULT = [
    ("function_type", "oi32", ""),
    ("date", "str", "日期 v"),
    ("seq_no", "str", ""),
    ("branch_no", "str", "帳號"),
    ("account", "str", "帳號"),
    ("order_no", "ostr", "委託書號 v"),
    ("asset_type", "oi32", "資產類別"),
    ("market", "ostr", "市場 v"),
    ("market_type", "E:MarketType", "市場"),
    ("stock_no", "ostr", "商品代碼 v"),
    ("buy_sell", "oE:BSAction", "買賣別  v"),
    ("price_type", "oE:PriceType", ""),
    ("price", "of64", "價格 v"),
    ("quantity", "oi64", ""),
    ("time_in_force", "oE:TimeInForce", "條件別 v"),
    ("order_type", "oE:OrderType", "交易別"),
    ("is_pre_order", "bool", "是否預約單"),
    ("status", "oi32", "狀態"),
    ("after_price_type", "oE:PriceType", "異動後委託價格別"),
    ("after_price", "of64", "有效價格"),
    ("unit", "oi32", "交易單位"),
    ("after_qty", "oi32", "有效股數"),
    ("filled_qty", "oi32", "成交股/口數 v"),
    ("filled_money", "oi64", "成交價金"),
    ("before_qty", "oi32", "原始有效股數"),
    ("before_price", "of64", "原始有效價格"),
    ("user_def", "ostr", ""),
    ("last_time", "str", "異動時間"),
    ("details", "oL:OrderDetail", ""),
    ("error_message", "ostr", ""),
]


def plain(names_kinds):
    """Attributes without docstrings."""
    return [(name, kind, "") for name, kind in (item.split(":", 1) for item in names_kinds.split())]


# id -> (Python class name, settable, has text form, attributes)
CLASSES = {
    "OrderResult": ("OrderResult", True, True, ORDER_RESULT),
    "OrderDetail": ("OrderDetail", False, False, plain(
        "function_type:oi32 modified_time:str before_qty:oi64 after_qty:oi64 before_price:of64 after_price:of64 "
        "filled_money:of64 status:oi32 err_msg:ostr")),
    "FilledData": ("FilledData", False, True, plain(
        "date:str branch_no:str account:str order_no:str stock_no:str buy_sell:E:BSAction order_type:E:OrderType "
        "seq_no:ostr filled_no:str filled_avg_price:f64 filled_qty:i32 filled_price:f64 filled_time:str "
        "user_def:ostr")),
    "BatchResult": ("BatchResult", False, True, [
        ("function_type", "i32", ""),
        ("date", "str", ""),
        ("branch_no", "str", "帳號"),
        ("account", "str", "帳號"),
        ("batch_seq_no", "str", ""),
    ]),
    "ModifyPrice": ("ModifyPrice", True, False, [
        ("txse", "str", "委託單號"),
        ("order_no", "str", "委託書號"),
        ("date", "str", "日期"),
        ("asty", "str", "資產類別"),
        ("price_type", "E:PriceType", ""),
        ("stock_no", "str", "商品代碼"),
        ("new_price", "ostr", "異動後有效價格"),
        ("new_price_type", "oE:PriceType", "價格別異動"),
        ("market_type", "E:MarketType", "盤別"),
    ]),
    "ModifyQuantity": ("ModifyQuantity", True, False, [
        ("txse", "str", "委託單號"),
        ("order_no", "str", "委託書號"),
        ("date", "str", "日期"),
        ("asty", "str", "資產類別"),
        ("market_type", "E:MarketType", ""),
        ("stock_no", "str", "商品代碼"),
        ("new_quantity", "i64", "異動後有效總量"),
    ]),
    "Inventory": ("Inventory", False, True, plain(
        "date:str account:str branch_no:str stock_no:str order_type:E:OrderType lastday_qty:i32 buy_qty:i32 "
        "buy_filled_qty:i32 buy_value:i32 today_qty:i32 tradable_qty:i32 sell_qty:i32 sell_filled_qty:i32 "
        "sell_value:i32 odd:R:InventoryOdd")),
    "InventoryOdd": ("InventoryOdd", False, False, plain(
        "lastday_qty:i32 buy_qty:i32 buy_filled_qty:i32 buy_value:i32 today_qty:i32 tradable_qty:i32 sell_qty:i32 "
        "sell_filled_qty:i32 sell_value:i32")),
    "UnrealizedData": ("UnrealizedData", False, True, plain(
        "date:str account:str branch_no:str stock_no:str buy_sell:E:BSAction order_type:E:OrderType cost_price:f64 "
        "tradable_qty:i64 today_qty:i64 unrealized_profit:i32 unrealized_loss:i32")),
    "Realized": ("Realized", False, True, plain(
        "date:str branch_no:str account:str stock_no:str buy_sell:E:BSAction filled_qty:i32 filled_price:f64 "
        "order_type:E:OrderType realized_profit:i32 realized_loss:i32")),
    "RealizedSummary": ("RealizedSummary", False, True, plain(
        "start_date:str end_date:str branch_no:str account:str stock_no:str buy_sell:E:BSAction "
        "order_type:E:OrderType filled_qty:i32 filled_avg_price:f64 realized_profit_and_loss:i64")),
    "SettlementData": ("SettlementData", False, True, plain("account:R:AccountRes details:oL:Settlement")),
    "Settlement": ("Settlement", False, False, plain(
        "date:str settlement_date:ostr buy_value:oi64 buy_fee:oi64 buy_settlement:oi64 buy_tax:oi64 "
        "sell_value:oi64 sell_fee:oi64 sell_settlement:oi64 sell_tax:oi64 total_bs_value:oi64 total_fee:oi64 "
        "total_tax:oi64 total_settlement_amount:oi64 currency:ostr")),
    "AccountRes": ("Account", False, False, plain("branch_no:str account:str")),
    "BankRemain": ("BankRemain", False, True, plain(
        "branch_no:str account:str currency:str balance:i64 available_balance:i64")),
    "MaintenanceData": ("MaintenanceData", False, True, plain(
        "date:str branch_no:str account:str maintenance_summary:R:MaintenanceSummary "
        "maintenance_detail:L:MaintenanceDetail")),
    "MaintenanceSummary": ("MaintenanceSummary", False, False, plain(
        "margin_value:i64 shortsell_value:i64 shortsell_margin:oi64 collateral:oi64 margin_loan_amt:i64 "
        "maintenance_ratio:f64")),
    "MaintenanceDetail": ("MaintenanceDetail", False, False, plain(
        "stock_no:str order_no:str order_type:oE:OrderType quantity:oi64 price:of64 cost_price:of64 "
        "shortsell_margin:oi64 collateral:of64 margin_loan_amt:oi64 maintenance_ratio:of64 "
        "collateral_interest:of64 margin_interest:of64 shortsell_interest:of64")),
    "MarginShortQuota": ("MarginShortQuota", False, True, plain(
        "stock_no:ostr date:str shortsell_orig_quota:oi64 shortsell_tradable_quota:oi64 margin_orig_quota:oi64 "
        "margin_tradable_quota:oi64 margin_ratio:oi32 short_ratio:oi32")),
    "DayTradeStockInfo": ("DayTradeStockInfo", False, True, plain(
        "stock_no:ostr date:str daytrade_orig_quota:oi64 daytrade_tradable_quota:oi64 precollect_single:oi64 "
        "precollect_accumulate:oi64 status:oi32 disposition_status:ostr")),
    "SymbolQuote": ("SymbolQuote", False, True, plain(
        "market:str symbol:str istib_or_psb:bool market_type:E:MarketType status:oi32 reference_price:of64 "
        "unit:i32 update_time:str limitup_price:of64 limitdown_price:of64 open_price:of64 high_price:of64 "
        "low_price:of64 last_price:of64 total_volume:oi64 total_transaction:oi64 total_value:oi64 "
        "last_size:oi64 last_transaction:oi64 last_value:oi64 bid_price:of64 bid_volume:oi64 ask_price:of64 "
        "ask_volume:oi64")),
    "Recover": ("Recover", False, True, plain(
        "branch_no:str account:str account_type:str recover_type:str recover_count:i64")),
}

# Records whose C++ declaration order (the order the test kit takes values in) is not the attribute order.
STRUCT_ORDER = {
    "UnrealizedData": ["date", "branch_no", "account", "stock_no", "buy_sell", "order_type", "cost_price",
                       "tradable_qty", "today_qty", "unrealized_profit", "unrealized_loss"],
}

# The futures/options record classes share the same checks.
from futopt_class_table import FUTOPT_CLASSES  # noqa: E402

CLASSES.update(FUTOPT_CLASSES)
