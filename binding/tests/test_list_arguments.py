"""List arguments take the elements a sequence yields; what its `__len__` claims is only a hint."""
import pytest

t = pytest.importorskip("_vorel_testkit")


class Claims:
    """A sequence whose length is whatever it says."""

    def __init__(self, items, length):
        self.items, self.length = items, length

    def __len__(self):
        if isinstance(self.length, Exception):
            raise self.length
        return self.length

    def __getitem__(self, index):
        return self.items[index]


@pytest.mark.parametrize("length", [10**18, 2**63 - 1, 0, RuntimeError("no length")])
def test_a_sequence_is_read_for_what_it_yields(length):
    s = t.sample()
    leg = s.leg
    s.legs = Claims([leg, leg], length)
    assert len(s.legs) == 2
    try:
        s.legs = Claims([leg, {}], length)
    except Exception as e:  # an ordinary error, never one that escapes `except Exception`
        assert str(e) == "argument 'legs': 'dict' object cannot be converted to 'Leg'"
    else:
        pytest.fail("a bad element was accepted")
    assert len(s.legs) == 2
