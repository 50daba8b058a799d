#!/usr/bin/env python3
"""Writes PKCS#12 files made by current and old tools into the folder given as argument.

Key and certificates are made fresh on every run. Alongside each file set it writes the expected
certificate DER and the key as unencrypted PKCS#8 DER, for the C++ tests to compare with.
"""
import datetime
import os
import subprocess
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.hazmat.primitives.serialization import pkcs12
from cryptography.x509.oid import NameOID

PASSWORD = "s3cret-pw"
UNICODE_PASSWORD = "pässwörd密\U0001f511"


def make_cert(common_name, key, issuer_name=None, issuer_key=None):
    now = datetime.datetime.now(datetime.timezone.utc)
    subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])
    return (
        x509.CertificateBuilder()
        .subject_name(subject)
        .issuer_name(issuer_name or subject)
        .public_key(key.public_key())
        .serial_number(x509.random_serial_number())
        .not_valid_before(now - datetime.timedelta(days=1))
        .not_valid_after(now + datetime.timedelta(days=30))
        .sign(issuer_key or key, hashes.SHA256())
    )


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def openssl_export(out_dir, name, password, *extra):
    subprocess.run(
        ["openssl", "pkcs12", "-export", "-inkey", os.path.join(out_dir, "key.pem"),
         "-in", os.path.join(out_dir, "cert.pem"), "-passout", "pass:" + password,
         "-out", os.path.join(out_dir, name), *extra],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    ca_key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    ca = make_cert("Test Root", ca_key)
    cert = make_cert("A123456789", key, ca.subject, ca_key)

    write(os.path.join(out_dir, "key.pem"), key.private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()))
    write(os.path.join(out_dir, "key.der"), key.private_bytes(
        serialization.Encoding.DER, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()))
    write(os.path.join(out_dir, "cert.pem"), cert.public_bytes(serialization.Encoding.PEM))
    write(os.path.join(out_dir, "cert.der"), cert.public_bytes(serialization.Encoding.DER))
    write(os.path.join(out_dir, "ca.pem"), ca.public_bytes(serialization.Encoding.PEM))
    write(os.path.join(out_dir, "ca.der"), ca.public_bytes(serialization.Encoding.DER))

    # The openssl command: its current defaults, its legacy form and a few explicit schemes.
    openssl_export(out_dir, "openssl-modern.p12", PASSWORD)
    openssl_export(out_dir, "openssl-legacy.p12", PASSWORD, "-legacy")
    openssl_export(out_dir, "openssl-aes128-aes192.p12", PASSWORD,
                   "-certpbe", "AES-128-CBC", "-keypbe", "AES-192-CBC")
    openssl_export(out_dir, "openssl-3des.p12", PASSWORD,
                   "-certpbe", "PBE-SHA1-3DES", "-keypbe", "PBE-SHA1-3DES", "-macalg", "sha1")
    openssl_export(out_dir, "openssl-plain-certs.p12", PASSWORD, "-certpbe", "NONE")
    openssl_export(out_dir, "openssl-nomac.p12", PASSWORD, "-nomac")
    openssl_export(out_dir, "openssl-chain.p12", PASSWORD, "-certfile", os.path.join(out_dir, "ca.pem"))
    openssl_export(out_dir, "openssl-unicode.p12", UNICODE_PASSWORD)
    openssl_export(out_dir, "openssl-legacy-unicode.p12", UNICODE_PASSWORD, "-legacy")
    openssl_export(out_dir, "openssl-empty-password.p12", "")

    # The Python cryptography package.
    write(os.path.join(out_dir, "py-best.p12"), pkcs12.serialize_key_and_certificates(
        b"person", key, cert, [ca], serialization.BestAvailableEncryption(PASSWORD.encode())))
    write(os.path.join(out_dir, "py-3des.p12"), pkcs12.serialize_key_and_certificates(
        b"person", key, cert, None,
        serialization.PrivateFormat.PKCS12.encryption_builder()
        .kdf_rounds(5000)
        .key_cert_algorithm(pkcs12.PBES.PBESv1SHA1And3KeyTripleDESCBC)
        .hmac_hash(hashes.SHA1())
        .build(PASSWORD.encode())))
    write(os.path.join(out_dir, "py-aes256.p12"), pkcs12.serialize_key_and_certificates(
        b"person", key, cert, None,
        serialization.PrivateFormat.PKCS12.encryption_builder()
        .kdf_rounds(3000)
        .key_cert_algorithm(pkcs12.PBES.PBESv2SHA256AndAES256CBC)
        .hmac_hash(hashes.SHA256())
        .build(PASSWORD.encode())))


if __name__ == "__main__":
    main()
