"""Attributes, setters and class shapes of every stock record class, driven from one table."""
import pytest

# The test kit is built by CMake beside the module; a pip install does not carry it.
kit = pytest.importorskip("_vorel_stock_testkit")
from stock_class_table import CLASSES, STRUCT_ORDER


def members(enum_name):
    cls = getattr(kit, enum_name)
    found = {int(v): v for v in vars(cls).values() if type(v) is cls}
    return [found[i] for i in range(len(found))]


def sample(kind, i, variant):
    """A value of `kind` for field `i`; variant 0 fills everything, variant 1 takes the other extremes and
    leaves every optional field absent."""
    if kind.startswith("o"):
        return None if variant == 1 else sample(kind[1:], i, variant)
    base, _, target = kind.partition(":")
    if base == "str":
        return f"t{i}" if variant == 0 else f'台"\\\n{i}'
    if base == "i32":
        return i + 1 if variant == 0 else -(2**31) + i
    if base == "i64":
        return 2**40 + i if variant == 0 else 2**63 - 1 - i
    if base == "f64":
        return i + 0.5 if variant == 0 else -1e16 - i * 2**32
    if base == "bool":
        return variant == 0
    if base == "E":
        options = members(target)
        return options[(i + variant) % len(options)]
    if base == "R":
        return make(target, variant)
    if base == "L":
        return [make(target, variant), make(target, 1 - variant)] if variant == 0 else []
    raise AssertionError(kind)


def values_for(cid, variant):
    return [sample(kind, i, variant) for i, (_, kind, _) in enumerate(CLASSES[cid][3])]


def make(cid, variant, values=None):
    if values is None:
        values = values_for(cid, variant)
    if cid in STRUCT_ORDER:
        by_name = dict(zip((a for a, _, _ in CLASSES[cid][3]), values))
        values = [by_name[name] for name in STRUCT_ORDER[cid]]
    return kit.make(CLASSES[cid][0], values)


def to_plain(value, kind):
    """A comparable form: enumerations by class and value, records by their attributes."""
    if value is None:
        return None
    base, _, target = kind.lstrip("o").partition(":")
    if base == "E":
        return (type(value).__name__, int(value))
    if base == "R":
        return record_plain(value, target)
    if base == "L":
        return [record_plain(v, target) for v in value]
    return (type(value), value)


def record_plain(obj, cid):
    assert type(obj).__name__ == CLASSES[cid][0]
    return {name: to_plain(getattr(obj, name), kind) for name, kind, _ in CLASSES[cid][3]}


def expected_plain(cid, values):
    return {name: to_plain(v, kind) for (name, kind, _), v in zip(CLASSES[cid][3], values)}


IDS = list(CLASSES)
SETTABLE = [cid for cid in IDS if CLASSES[cid][1]]


@pytest.mark.parametrize("cid", IDS)
def test_class_shape(cid):
    name, settable, has_text, attrs = CLASSES[cid]
    obj = make(cid, 0)
    cls = type(obj)
    assert (cls.__name__, cls.__qualname__, cls.__module__) == (name, name, "builtins")
    assert cls.__doc__ is None
    assert not hasattr(cls, "__text_signature__") or cls.__text_signature__ is None
    descriptors = [(k, v.__doc__) for k, v in vars(cls).items() if type(v).__name__ == "getset_descriptor"]
    assert descriptors == [(a, doc) for a, _, doc in attrs]
    with pytest.raises(TypeError, match="^No constructor defined$"):
        cls()
    with pytest.raises(TypeError, match="^No constructor defined$"):
        cls(1, x=2)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    with pytest.raises(AttributeError):
        obj.not_an_attribute = 1
    assert obj == obj and obj != make(cid, 0)
    if has_text == "json":
        assert str(obj).startswith('{"date":') and repr(obj).startswith('Equity({\n  "date": ')
    elif has_text:
        assert repr(obj) == str(obj)
        assert str(obj).startswith((name if cid != "SettlementData" else "SettlementData") + " {\n")
    else:
        assert repr(obj).startswith(f"<builtins.{name} object at 0x")


@pytest.mark.parametrize("variant", [0, 1])
@pytest.mark.parametrize("cid", IDS)
def test_reads_give_the_stored_values(cid, variant):
    values = values_for(cid, variant)
    obj = make(cid, variant, values)
    assert record_plain(obj, cid) == expected_plain(cid, values)
    # Every read of an object-valued attribute builds a new object.
    for name, kind, _ in CLASSES[cid][3]:
        first, second = getattr(obj, name), getattr(obj, name)
        if kind.lstrip("o")[0] in "ERL" and first is not None:
            assert first is not second
        if kind.lstrip("o").startswith("L") and first is not None:
            first.append(None)
            assert len(getattr(obj, name)) == len(second)


@pytest.mark.parametrize("cid", IDS)
def test_writes(cid):
    _, settable, _, attrs = CLASSES[cid]
    obj = make(cid, 0)
    expected = expected_plain(cid, values_for(cid, 0))
    for i, (name, kind, _) in enumerate(attrs):
        for variant in (1, 0):
            value = sample(kind, i, variant)
            if settable:
                setattr(obj, name, value)
                expected[name] = to_plain(value, kind)
            else:
                with pytest.raises(AttributeError):
                    setattr(obj, name, value)
            assert record_plain(obj, cid) == expected
        with pytest.raises(AttributeError) as info:
            delattr(obj, name)
        if settable:
            assert str(info.value) == "can't delete attribute"
        assert record_plain(obj, cid) == expected


def conversion(name, type_name, target):
    return f"argument '{name}': '{type_name}' object cannot be converted to '{target}'"


def refusals(name, kind):
    """(value, exception, exact text or None) that a setter of `kind` refuses."""
    optional = kind.startswith("o")
    base, _, target = kind.lstrip("o").partition(":")
    cases = []
    if not optional:
        expected_target = {"str": "PyString", "bool": "PyBool", "E": target}.get(base)
        if expected_target:
            cases.append((None, TypeError, conversion(name, "NoneType", expected_target)))
    if base == "str":
        cases += [(5, TypeError, conversion(name, "int", "PyString")),
                  (b"x", TypeError, conversion(name, "bytes", "PyString")),
                  ("\udc00", UnicodeEncodeError, None)]
    elif base in ("i32", "i64"):
        limit = 2**31 if base == "i32" else 2**63
        cases += [(limit, OverflowError, None), (-limit - 1, OverflowError, None),
                  (1.5, TypeError, f"argument '{name}': 'float' object cannot be interpreted as an integer"),
                  ("1", TypeError, f"argument '{name}': 'str' object cannot be interpreted as an integer")]
    elif base == "f64":
        cases += [("1.5", TypeError, f"argument '{name}': must be real number, not str"),
                  (10**400, OverflowError, None)]
    elif base == "bool":
        cases += [(1, TypeError, conversion(name, "int", "PyBool")), (0, TypeError, conversion(name, "int", "PyBool"))]
    elif base == "E":
        other = "BSAction" if target != "BSAction" else "PriceType"
        cases += [(1, TypeError, conversion(name, "int", target)),
                  (members(other)[0], TypeError, conversion(name, other, target))]
    elif base == "L":
        cases += [("abc", TypeError, f"argument '{name}': Can't extract `str` to `Vec`"),
                  (5, TypeError, conversion(name, "int", "Sequence")),
                  ({}, TypeError, conversion(name, "dict", "Sequence")),
                  ((x for x in []), TypeError, conversion(name, "generator", "Sequence")),
                  ([make(target, 0), 1], TypeError, conversion(name, "int", target))]
    return cases


SETTER_CASES = [
    (cid, name, value, exc, text)
    for cid in SETTABLE
    for name, kind, _ in CLASSES[cid][3]
    for value, exc, text in refusals(name, kind)
]


@pytest.mark.parametrize("cid, name, value, exc, text", SETTER_CASES,
                         ids=[f"{c[0]}.{c[1]}={c[2]!r:.20}" for c in SETTER_CASES])
def test_setter_refusals_leave_the_value(cid, name, value, exc, text):
    obj = make(cid, 0)
    before = record_plain(obj, cid)
    with pytest.raises(exc) as info:
        setattr(obj, name, value)
    assert type(info.value) is exc
    if text is not None:
        assert str(info.value) == text
    else:
        assert not str(info.value).startswith("argument ")
    assert record_plain(obj, cid) == before


def test_setters_accept_what_the_conversions_accept():
    r = make("OrderResult", 1)
    r.price = 10  # an int into a float field
    assert type(r.price) is float and r.price == 10.0
    r.quantity = True
    assert r.quantity == 1
    r.quantity = 2**31  # 64-bit field
    assert r.quantity == 2**31
    r.filled_qty = type("Idx", (), {"__index__": lambda self: -5})()
    assert r.filled_qty == -5
    r.seq_no = type("S", (str,), {})("sub")
    assert r.seq_no == "sub" and type(r.seq_no) is str
    detail = make("OrderDetail", 0)
    r.details = (detail, detail)
    rows = r.details
    assert type(rows) is list and len(rows) == 2 and rows[0] is not detail
    r.details = rows[:1]
    assert len(r.details) == 1
    r.details = []
    assert r.details == [] and "    details: [],\n" in str(r)
    r.details = None
    assert r.details is None and "    details: None,\n" in str(r)
