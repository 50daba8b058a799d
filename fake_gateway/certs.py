"""Certificates made at run time: a test CA, the gateway's server certificate and users' PKCS#12 files."""
from __future__ import annotations

import datetime as _dt
import ipaddress
import os
import subprocess
import tempfile
from dataclasses import dataclass, field

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.serialization import pkcs12
from cryptography.x509.oid import NameOID


def _now() -> _dt.datetime:
    return _dt.datetime.now(_dt.timezone.utc)


_NAME_OIDS = {"CN": NameOID.COMMON_NAME, "OU": NameOID.ORGANIZATIONAL_UNIT_NAME, "O": NameOID.ORGANIZATION_NAME,
              "C": NameOID.COUNTRY_NAME, "SERIALNUMBER": NameOID.SERIAL_NUMBER}


def _key(bits: int = 2048) -> rsa.RSAPrivateKey:
    return rsa.generate_private_key(public_exponent=65537, key_size=bits)


@dataclass
class UserCert:
    personal_id: str
    key: rsa.RSAPrivateKey
    cert: x509.Certificate
    p12_path: str
    password: str


@dataclass
class TestPki:
    """A CA, a server certificate for 127.0.0.1/localhost, and a folder to put files in."""

    folder: str = field(default_factory=lambda: tempfile.mkdtemp(prefix="vorel-pki-"))

    def __post_init__(self) -> None:
        self.ca_key = _key()
        name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Vorel Test CA")])
        self.ca_cert = (
            x509.CertificateBuilder()
            .subject_name(name)
            .issuer_name(name)
            .public_key(self.ca_key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(_now() - _dt.timedelta(days=1))
            .not_valid_after(_now() + _dt.timedelta(days=30))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .add_extension(
                x509.KeyUsage(False, False, False, False, False, True, True, False, False), critical=True
            )
            .sign(self.ca_key, hashes.SHA256())
        )
        self.ca_path = self._write("ca.pem", self.ca_cert.public_bytes(serialization.Encoding.PEM))
        self.server_cert_path, self.server_key_path = self._server_cert()

    def _write(self, name: str, data: bytes, mode: int = 0o600) -> str:
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        return path

    def _server_cert(self) -> tuple[str, str]:
        key = _key()
        cert = (
            x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "localhost")]))
            .issuer_name(self.ca_cert.subject)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(_now() - _dt.timedelta(days=1))
            .not_valid_after(_now() + _dt.timedelta(days=30))
            .add_extension(
                x509.SubjectAlternativeName(
                    [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
                ),
                critical=False,
            )
            .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
            .sign(self.ca_key, hashes.SHA256())
        )
        c = self._write("server.pem", cert.public_bytes(serialization.Encoding.PEM))
        k = self._write(
            "server.key",
            key.private_bytes(
                serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()
            ),
        )
        return c, k

    def user_cert(
        self,
        personal_id: str,
        password: str | None = None,
        *,
        days: int = 365,
        start_days: int = -1,
        legacy: bool = False,
        serial: int | None = None,
        file_name: str | None = None,
        subject: dict | None = None,
    ) -> UserCert:
        """A person's certificate (subject CN holds the personal id, unless `subject` gives the attributes,
        e.g. {"OU": id, "CN": "x"}) packed in a PKCS#12 file, valid from `start_days` to `days` days from now
        (both may be negative)."""
        password = personal_id if password is None else password
        key = _key()
        cert = (
            x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(_NAME_OIDS[k], v)
                                     for k, v in (subject or {"CN": personal_id}).items()]))
            .issuer_name(self.ca_cert.subject)
            .public_key(key.public_key())
            .serial_number(serial if serial is not None else x509.random_serial_number())
            .not_valid_before(_now() + _dt.timedelta(days=start_days))
            .not_valid_after(_now() + _dt.timedelta(days=days))
            .sign(self.ca_key, hashes.SHA256())
        )
        file_name = file_name or f"{personal_id}.p12"
        path = os.path.join(self.folder, file_name)
        if legacy:
            # Old tools' layout (3DES/RC2 PBE) through the openssl command line.
            pem = self._write(file_name + ".pem", cert.public_bytes(serialization.Encoding.PEM))
            keyp = self._write(
                file_name + ".key",
                key.private_bytes(
                    serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()
                ),
            )
            subprocess.run(
                ["openssl", "pkcs12", "-export", "-legacy", "-in", pem, "-inkey", keyp, "-out", path,
                 "-passout", "pass:" + password],
                check=True,
                capture_output=True,
            )
        else:
            data = pkcs12.serialize_key_and_certificates(
                personal_id.encode(), key, cert, None, serialization.BestAvailableEncryption(password.encode())
            )
            self._write(file_name, data)
        return UserCert(personal_id, key, cert, path, password)
