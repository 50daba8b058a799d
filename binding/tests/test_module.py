import _vorel_qon


def test_version():
    assert _vorel_qon.version() == "2.2.8"
