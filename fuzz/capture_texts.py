"""A pytest plugin that keeps every text the fake gateway sends, one file each, as fuzzing seeds.

Load it with `-p capture_texts` (this folder on PYTHONPATH); the folder for the texts is named by the
environment variable VOREL_FUZZ_CAPTURE. The tests run as usual.
"""
import hashlib
import os

from websockets.asyncio.server import ServerConnection

_folder = os.environ["VOREL_FUZZ_CAPTURE"]
os.makedirs(_folder, exist_ok=True)
_send = ServerConnection.send


async def _send_and_keep(self, message, *args, **kwargs):
    if isinstance(message, str):
        data = message.encode("utf-8", "surrogatepass")
        path = os.path.join(_folder, hashlib.sha1(data).hexdigest())
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.write(data)
    return await _send(self, message, *args, **kwargs)


ServerConnection.send = _send_and_keep
