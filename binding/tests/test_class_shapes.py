import weakref

import pytest

import _vorel_qon as m

SIGNATURES = {
    "CoreSDK": "(pong_inteval=None, missed_count=None, url=None)",
    "Order": "(buy_sell, symbol, quantity, market_type, price_type, time_in_force, order_type, price=None, "
             "user_def=None)",
    "FutOptOrder": "(market_type, price_type, time_in_force, order_type, buy_sell, symbol, buy_sell2=None, "
                   "symbol2=None, lot=None, price=None, user_def=None)",
    "Condition": "(market_type, symbol, trigger, trigger_value, comparison)",
    "ConditionOrder": "(buy_sell, symbol, market_type, price_type, time_in_force, order_type, quantity, price=None)",
    "FutOptConditionOrder": "(buy_sell, symbol, market_type, price_type, time_in_force, order_type, lot=None, "
                            "price=None)",
    "TPSLOrder": "(target_price, time_in_force, price_type, order_type, price=None, trigger=None)",
    "FutOptTPSLOrder": "(target_price, time_in_force, price_type, order_type, price=None, trigger=None)",
    "TPSLWrapper": "(stop_sign, end_date=None, tp=None, sl=None, intraday=None)",
    "FutOptTPSLWrapper": "(stop_sign, end_date=None, tp=None, sl=None, intraday=None)",
    "ConditionDayTrade": "(day_trade_end_time, auto_cancel, price_type, price=None)",
    "SplitDescription": "(method, interval, single_quantity, start_time, total_quantity=None, end_time=None)",
    "TrailOrder": "(symbol, price, direction, percentage, buy_sell, quantity, price_type, diff, time_in_force, "
                  "order_type)",
    "FutOptTrailOrder": "(symbol, price, direction, tick_num, buy_sell, lot, price_type, diff, time_in_force, "
                        "order_type)",
}

CLASSES = [getattr(m, name) for name in m.__all__ if name != "version"]


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_every_class_lives_in_builtins_under_its_bare_name(cls):
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == cls.__name__
    assert getattr(m, cls.__name__) is cls


@pytest.mark.parametrize("name,signature", SIGNATURES.items())
def test_input_classes_carry_their_text_signature_and_an_empty_doc(name, signature):
    cls = getattr(m, name)
    assert cls.__text_signature__ == signature
    assert cls.__doc__ == ""


def test_enumerations_have_no_doc_and_no_signature():
    assert m.BSAction.__doc__ is None
    assert m.BSAction.__text_signature__ is None


# Enumerations and returned classes have no constructor.
CONSTRUCTIBLE = {"CoreSDK", "Order"} | set(SIGNATURES)


@pytest.mark.parametrize("cls", [c for c in CLASSES if c.__name__ not in CONSTRUCTIBLE], ids=lambda c: c.__name__)
def test_calling_a_class_without_constructor_raises(cls):
    with pytest.raises(TypeError, match="^No constructor defined$"):
        cls()
    with pytest.raises(TypeError, match="^No constructor defined$"):
        cls(1, key=2)


@pytest.mark.parametrize("cls", [c for c in CLASSES if c is not m.CoreSDK], ids=lambda c: c.__name__)
def test_only_coresdk_may_be_subclassed(cls):
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


def test_coresdk_accepts_a_python_subclass():
    sub = type("MySDK", (m.CoreSDK,), {"extra": 1})
    assert issubclass(sub, m.CoreSDK)
    assert sub.extra == 1


def test_instances_take_no_new_attributes_and_no_weak_references():
    member = m.BSAction.Buy
    with pytest.raises(AttributeError):
        member.anything = 1
    with pytest.raises(TypeError):
        weakref.ref(member)
