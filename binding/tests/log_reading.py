"""Log lines are written by the SDK's own writer thread, a moment after the call that logged them: a
test reads them only after waiting for that thread."""
import _vorel_qon


def read_logged(capfd):
    """What capfd captured so far, once every log line queued before the call has been written."""
    _vorel_qon._flush_log()
    return capfd.readouterr()


def flush_log():
    """Waits until every log line queued so far is in its files."""
    _vorel_qon._flush_log()
