"""A scriptable stand-in for the trading gateway, for tests, the example and the benchmarks."""
from .server import FakeGateway, Call, split_frame
from .certs import TestPki
from . import login

__all__ = ["FakeGateway", "Call", "split_frame", "TestPki", "login"]
