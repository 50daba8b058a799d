"""The market-data token client against a local HTTPS server with a test CA."""
import http.server
import json
import socket
import ssl
import threading

import pytest

import _vorel_session_testkit as kit


def https_server(pki, port=0):
    """A market-data service on 127.0.0.1: its base address, its handler class (status and reply are
    settable) and the requests it received."""
    received = []

    class Handler(http.server.BaseHTTPRequestHandler):
        status = 200
        reply = {"token": "tok-123"}

        def do_POST(self):
            body = self.rfile.read(int(self.headers["Content-Length"]))
            received.append((self.path, self.headers["Content-Type"], json.loads(body)))
            data = json.dumps(Handler.reply).encode() if isinstance(Handler.reply, dict) else Handler.reply
            self.send_response(Handler.status)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *args):
            pass

    httpd = http.server.HTTPServer(("127.0.0.1", port), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(pki.server_cert_path, pki.server_key_path)
    httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    written_port = "" if port == 443 else f":{httpd.server_address[1]}"
    return httpd, f"https://localhost{written_port}/marketdata", Handler, received


@pytest.fixture
def server(pki):
    httpd, *rest = https_server(pki)
    yield rest
    httpd.shutdown()
    httpd.server_close()


def test_posts_the_payload_and_returns_the_token(server, pki, monkeypatch):
    monkeypatch.setenv("SSL_CERT_FILE", pki.ca_path)
    url, _, received = server
    assert kit.post_sdk_token(url, "auth-text") == "tok-123"
    assert received == [("/marketdata/v1.0/vorel/auth/sdk-token", "application/json", {"payload": "auth-text"})]


def test_an_untrusted_server_is_refused(server, monkeypatch, tmp_path):
    empty = tmp_path / "empty.pem"
    empty.write_text("")
    monkeypatch.setenv("SSL_CERT_FILE", str(empty))
    url, _, received = server
    with pytest.raises(ValueError, match="^Realtime Token error, "):
        kit.post_sdk_token(url, "auth-text")
    assert received == []


def test_refusals_and_bad_replies(server, pki, monkeypatch):
    monkeypatch.setenv("SSL_CERT_FILE", pki.ca_path)
    url, handler, _ = server
    handler.status = 401
    with pytest.raises(ValueError, match="^Realtime Token error, .*401"):
        kit.post_sdk_token(url, "x")
    handler.status, handler.reply = 200, {"no": "token"}
    with pytest.raises(ValueError):
        kit.post_sdk_token(url, "x")


def test_an_address_without_a_port_goes_to_the_https_port(pki, monkeypatch):
    monkeypatch.setenv("SSL_CERT_FILE", pki.ca_path)
    try:
        httpd, url, _, received = https_server(pki, 443)
    except OSError as e:  # taken, or not ours to take
        pytest.skip(f"port 443 of 127.0.0.1: {e}")
    try:
        assert url == "https://localhost/marketdata"
        assert kit.post_sdk_token(url, "auth-text") == "tok-123"
        assert received == [("/marketdata/v1.0/vorel/auth/sdk-token", "application/json", {"payload": "auth-text"})]
    finally:
        httpd.shutdown()
        httpd.server_close()


PARSE_ERROR = "[json.exception.parse_error.101] parse error at line 1, column "


@pytest.mark.parametrize("reply, message", [
    # Not JSON: the reader's own text.
    (b"<html>busy</html>", PARSE_ERROR + "1: syntax error while parsing value - invalid literal; last read: '<'"),
    (b"", PARSE_ERROR + "1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
                        "literal"),
    (b'{"token": "tok', PARSE_ERROR + "15: syntax error while parsing value - invalid string: missing closing "
                                      "quote; last read: '\"tok'"),
    # JSON without a text under "token".
    (b'["tok-123"]', "the market-data reply has no token"),
    (b'{"token": 123}', "the market-data reply has no token"),
])
def test_a_reply_that_holds_no_token(server, pki, monkeypatch, reply, message):
    monkeypatch.setenv("SSL_CERT_FILE", pki.ca_path)
    url, handler, _ = server
    handler.reply = reply
    with pytest.raises(ValueError) as raised:
        kit.post_sdk_token(url, "x")
    assert str(raised.value) == message


@pytest.fixture
def stalling_servers(pki):
    """Two listeners that never finish: one accepts and stays silent, one answers the headers and stalls."""
    listeners = []

    def serve(sock, tls):
        conn, _ = sock.accept()
        try:
            if tls:
                ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                ctx.load_cert_chain(pki.server_cert_path, pki.server_key_path)
                conn = ctx.wrap_socket(conn, server_side=True)
                conn.recv(65536)
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{")
            # Hold the line until the client gives up and closes it.
            while conn.recv(65536):
                pass
        except OSError:
            pass
        finally:
            conn.close()

    urls = []
    for tls in (False, True):
        sock = socket.create_server(("127.0.0.1", 0))
        listeners.append(sock)
        threading.Thread(target=serve, args=(sock, tls), daemon=True).start()
        urls.append(f"https://localhost:{sock.getsockname()[1]}/marketdata")
    yield urls
    for sock in listeners:
        sock.close()


def test_a_stalled_server_ends_in_the_token_error_within_the_limit(stalling_servers, pki, monkeypatch):
    monkeypatch.setenv("SSL_CERT_FILE", pki.ca_path)
    silent, headers_then_stall = stalling_servers
    for url in (silent, headers_then_stall):
        with pytest.raises(ValueError, match="^Realtime Token error, no answer .* within 300 ms"):
            kit.post_sdk_token(url, "auth-text", 0.3)
