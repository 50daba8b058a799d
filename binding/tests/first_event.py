"""The "connected" event is queued while CoreSDK connects, and reaches only a callable set by the time the
callback thread takes it: none is replayed. A test that waits for it makes the session and sets its
callable under `callable_set_first()`, which lets no other thread take the interpreter's lock from this one
until the block ends. Otherwise a thread that waits for the lock gets it within 5 ms, which a busy machine
can leave between the constructor's return and the callable's setting."""
import contextlib
import sys


@contextlib.contextmanager
def callable_set_first():
    interval = sys.getswitchinterval()
    sys.setswitchinterval(60)
    try:
        yield
    finally:
        sys.setswitchinterval(interval)
