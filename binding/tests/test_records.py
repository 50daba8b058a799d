"""Record classes as the runtime builds them: Account and CustomReturnType, and a sample record of the
test-only module that carries every field kind."""
import pytest

t = pytest.importorskip("_vorel_testkit")


def lines(*rows):
    return "\n".join(rows)


def test_account_prints_its_four_fields_quoted_and_escaped():
    acc = t.account("王小明 \"Q\"\\", "6460", "26\t", "stock")
    assert repr(acc) == str(acc) == lines(
        "Account {",
        '    name: "王小明 \\"Q\\"\\\\",',
        '    branch_no: "6460",',
        '    account: "26\\t",',
        '    account_type: "stock",',
        "}",
    )
    assert (acc.name, acc.branch_no, acc.account, acc.account_type) == ("王小明 \"Q\"\\", "6460", "26\t", "stock")


def test_account_class_shape():
    acc = t.account("n", "b", "a", "stock")
    cls = type(acc)
    assert (cls.__name__, cls.__module__, cls.__doc__) == ("Account", "builtins", "Account")
    assert cls.name.__doc__ == ""
    with pytest.raises(AttributeError):
        acc.name = "x"
    with pytest.raises(TypeError, match="^No constructor defined$"):
        cls()
    assert acc != t.account("n", "b", "a", "stock")
    hash(acc)


@pytest.mark.parametrize("text,printed", [
    ("a'b", "a'b"),
    ("line\nfeed\r\0", "line\\nfeed\\r\\0"),
    ("\u3000", "\\u{3000}"),
    ("\u200b\ufeff", "\\u{200b}\\u{feff}"),
    ("e\u0301", "e\\u{301}"),
    ("\x7f\x85", "\\u{7f}\\u{85}"),
    ("證券 ok", "證券 ok"),
])
def test_text_escaping(text, printed):
    assert str(t.account(text, "", "", "")).splitlines()[1] == f'    name: "{printed}",'


def test_argument_binding_errors_name_the_function():
    with pytest.raises(TypeError) as e:
        t.account()
    assert str(e.value) == ("account() missing 4 required positional arguments: "
                            "'name', 'branch_no', 'account', and 'account_type'")
    with pytest.raises(TypeError, match=r"^argument 'name': 'int' object cannot be converted to 'PyString'$"):
        t.account(1, "", "", "")


def test_failed_result():
    r = t.error_result('bad "thing"\nhappened')
    assert (r.is_success, r.message, r.data) == (False, 'bad "thing"\nhappened', None)
    assert repr(r) == str(r) == 'Result {\n  is_success: False,\n  message: bad "thing"\nhappened,\n  data: None\n}'


def test_successful_result_without_data():
    assert str(t.empty_result()) == "Result {\n  is_success: True,\n  message: None,\n  data: None\n}"


def test_successful_list_result_prints_record_reprs_and_keeps_one_data_object():
    r = t.accounts_result()
    assert r.is_success is True and r.message is None
    assert r.data is r.data
    r.data.append(1)
    assert len(r.data) == 3
    r.data.pop()
    first, second = r.data
    assert str(r) == f"Result {{\n  is_success: True,\n  message: None,\n  data: [{first!r}, {second!r}]\n}}"
    assert type(r).__name__ == "CustomReturnType" and type(r).__doc__ is None
    with pytest.raises(TypeError, match="^No constructor defined$"):
        type(r)()
    with pytest.raises(AttributeError):
        r.is_success = False


def test_result_data_that_cannot_print(monkeypatch):
    seen = []
    monkeypatch.setattr("sys.unraisablehook", seen.append)

    class Bad:
        def __str__(self):
            raise ValueError("no")

    assert str(t.result(True, None, Bad())).endswith("data: <unprintable Bad object>\n}")
    assert len(seen) == 1 and isinstance(seen[0].exc_value, ValueError)
    # Each lone surrogate becomes one replacement character.
    assert str(t.result(True, None, "a\ud800b\udfff\U0001F600")).endswith("data: a\ufffdb\ufffd\U0001F600\n}")


def test_sample_text_form_with_every_field_kind():
    s = t.sample()
    s.maybe_ratio = 1
    s.maybe_flag = True
    s.maybe_leg = s.leg
    s.legs = [s.leg, s.leg]
    s.note = "n"
    assert repr(s) == str(s) == lines(
        "Sample {",
        '    label: "x",',
        "    small: 1,",
        "    big: -2,",
        "    ratio: 1.0,",
        "    flag: false,",
        "    side: Buy,",
        '    note: "n",',
        "    maybe_ratio: 1,",
        "    maybe_flag: True,",
        "    leg: Leg {",
        '        code: "L",',
        "        n: 5,",
        "    },",
        "    legs: [",
        "        Leg {",
        '            code: "L",',
        "            n: 5,",
        "        },",
        "        Leg {",
        '            code: "L",',
        "            n: 5,",
        "        },",
        "    ],",
        '    maybe_leg: Leg { code: "L", n: 5 },',
        "}",
    )


@pytest.mark.parametrize("value,general,short", [
    (1.0, "1.0", "1"),
    (0.25, "0.25", "0.25"),
    (100.0, "100.0", "100"),
    (-0.5, "-0.5", "-0.5"),
    (1e16, "1e16", "10000000000000000"),
    (1e20, "1e20", "100000000000000000000"),
    (0.000015, "1.5e-5", "0.000015"),
    (1e-7, "1e-7", "0.0000001"),
    (0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"),
    (0.0, "0.0", "0"),
])
def test_float_forms(value, general, short):
    s = t.sample()
    s.ratio = value
    s.maybe_ratio = value
    text = str(s)
    assert f"    ratio: {general},\n" in text
    assert f"    maybe_ratio: {short},\n" in text


def test_wrapped_style_optionals():
    w = t.wrapped()
    assert str(w) == "Wrapped {\n    note: None,\n    value: None,\n    legs: None,\n}"
    w.note = "n"
    w.value = 1
    w.legs = []
    assert str(w) == lines(
        "Wrapped {",
        "    note: Some(",
        '        "n",',
        "    ),",
        "    value: Some(",
        "        1.0,",
        "    ),",
        "    legs: Some(",
        "        [],",
        "    ),",
        "}",
    )


def test_reads_build_new_values_every_time():
    s = t.sample()
    assert s.leg is not s.leg and s.leg != s.leg
    legs = s.legs
    legs.append(s.leg)
    assert s.legs == [] and s.legs is not legs
    assert s.side == t.BSAction.Buy and s.side is not t.BSAction.Buy
    assert type(s.side) is t.BSAction


@pytest.mark.parametrize("attr,value,error,text", [
    ("label", 1, TypeError, "argument 'label': 'int' object cannot be converted to 'PyString'"),
    ("small", 2**40, OverflowError, None),
    ("small", "1", TypeError, None),
    ("big", 2**63, OverflowError, None),
    ("ratio", "x", TypeError, None),
    ("flag", 1, TypeError, "argument 'flag': 'int' object cannot be converted to 'PyBool'"),
    ("side", 1, TypeError, "argument 'side': 'int' object cannot be converted to 'BSAction'"),
    ("side", t.oxtp(0), TypeError, "argument 'side': 'Oxtp' object cannot be converted to 'BSAction'"),
    ("legs", "ab", TypeError, "argument 'legs': Can't extract `str` to `Vec`"),
    ("legs", set(), TypeError, "argument 'legs': 'set' object cannot be converted to 'Sequence'"),
    ("legs", None, TypeError, "argument 'legs': 'NoneType' object cannot be converted to 'Sequence'"),
    ("leg", t.account("", "", "", ""), TypeError, "argument 'leg': 'Account' object cannot be converted to 'Leg'"),
])
def test_failed_assignment_raises_and_changes_nothing(attr, value, error, text):
    s = t.sample()
    before = str(s)
    with pytest.raises(error) as e:
        setattr(s, attr, value)
    if text is not None:
        assert str(e.value) == text
    if error is OverflowError:
        assert not str(e.value).startswith("argument")
    else:
        assert str(e.value).startswith(f"argument '{attr}': ")
    assert str(s) == before


def test_list_assignment_stops_at_the_first_bad_element():
    s = t.sample()
    leg = s.leg
    with pytest.raises(TypeError, match=r"^argument 'legs': 'dict' object cannot be converted to 'Leg'$"):
        s.legs = [leg, {}]
    assert s.legs == []
    s.legs = (leg,)  # any sequence but a str
    assert len(s.legs) == 1
    leg.__class__  # the element object is untouched and free


def test_assignments_that_are_accepted():
    s = t.sample()
    s.small = True
    assert s.small == 1
    s.small = -(2**31)
    s.big = 2**63 - 1
    assert (s.small, s.big) == (-(2**31), 2**63 - 1)
    s.note = "x"
    s.note = None
    assert s.note is None
    s.maybe_leg = None
    s.side = t.BSAction.UnDefined
    assert repr(s.side) == "BSAction.UnDefined"


def test_delete_is_refused():
    s = t.sample()
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del s.label
    assert s.label == "x"


def make_numpy_like(**body):
    return type("bool_", (), {"__module__": "numpy", **body})()


def test_numpy_booleans_are_accepted_through_their_bool():
    s = t.sample()
    s.flag = make_numpy_like(__bool__=lambda self: True)
    assert s.flag is True
    with pytest.raises(TypeError, match=r"^argument 'flag': 'int' object cannot be converted to 'PyBool'$"):
        s.flag = make_numpy_like(__bool__=lambda self: 1)
    with pytest.raises(TypeError, match=r"does not define a '__bool__' conversion$"):
        s.flag = make_numpy_like()


def test_constructor_table_binds_converts_and_signs():
    assert t.Sample.__text_signature__ == "(label, small, side, note=None, maybe_ratio=None)"
    a = t.Sample("a", 1, t.BSAction.Sell)
    b = t.Sample(side=t.BSAction.Sell, small=1, label="a", note=None)
    assert str(a) == str(b)
    assert a.side == t.BSAction.Sell and a.note is None


@pytest.mark.parametrize("args,kwargs,text", [
    ((), {}, "Sample.__new__() missing 3 required positional arguments: 'label', 'small', and 'side'"),
    (("a",), {}, "Sample.__new__() missing 2 required positional arguments: 'small' and 'side'"),
    (("a", 1), {}, "Sample.__new__() missing 1 required positional argument: 'side'"),
    (("a", 1, 0, None, None, None), {}, "Sample.__new__() takes from 3 to 5 positional arguments but 6 were given"),
    (("a",), {"label": "b"}, "Sample.__new__() got multiple values for argument 'label'"),
    (("a", 1, 0), {"colour": 1}, "Sample.__new__() got an unexpected keyword argument 'colour'"),
    (("a", 1, 0), {}, "argument 'side': 'int' object cannot be converted to 'BSAction'"),
    (("a", "1", 0), {}, None),
])
def test_constructor_errors(args, kwargs, text):
    with pytest.raises(TypeError) as e:
        t.Sample(*args, **kwargs)
    if text is not None:
        assert str(e.value) == text
    else:
        assert str(e.value).startswith("argument 'small': ")


def test_oxtp_reaches_python_only_as_a_value():
    member = t.oxtp(6)
    assert repr(member) == "Oxtp.EstimateMargin"
    assert type(member).NewOrder == 0 and repr(type(member).NewOrder) == "Oxtp.NewOrder"


def test_method_table_entry():
    s = t.sample()
    assert t.Sample.describe.__text_signature__ == "($self, prefix, suffix=None)"
    assert s.describe("<") == "<x" and s.describe("<", suffix=">") == "<x>" and s.describe("<", None) == "<x"
    with pytest.raises(TypeError, match=r"^Sample.describe\(\) missing 1 required positional argument: 'prefix'$"):
        s.describe()
    with pytest.raises(TypeError, match=r"^Sample.describe\(\) takes from 1 to 2 positional arguments but 3 were"):
        s.describe("a", "b", "c")
    with pytest.raises(TypeError, match=r"^argument 'suffix': 'int' object cannot"):
        s.describe("a", 1)
    with pytest.raises(TypeError):  # the interpreter's own check of self
        t.Sample.describe(t.account("", "", "", ""), "a")
