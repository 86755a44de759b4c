"""Throwaway certificates for a TLS server on loopback, made with the
openssl command: a CA, a server certificate by it and a client certificate
by it (client-full.pem holds the client's certificate and key)."""

import os
import subprocess

CONFIG = """[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
[server]
basicConstraints = CA:FALSE
subjectAltName = %s
[client]
basicConstraints = CA:FALSE
extendedKeyUsage = clientAuth
"""


KEY_BITS = 2048


def make_key(openssl, folder, file_name, full_width):
    """Writes a new RSA key. With `full_width`, draws again until every
    private part of the key fills its whole width in bytes (the private
    exponent that of the modulus, the others half of it): under Wine, a
    PKCS #12 client key with a part that begins with a zero byte can import
    into a key whose signatures fail ("Public key signing has failed"), as
    about one client key in twenty did."""
    while True:
        openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:%d" % KEY_BITS,
                "-out", file_name)
        if not full_width or fills_its_width(os.path.join(folder, file_name)):
            return


def fills_its_width(key_file):
    text = subprocess.run(["openssl", "rsa", "-in", key_file, "-text", "-noout"],
                          check=True, capture_output=True, text=True).stdout
    parts = {}
    name = None
    for line in text.splitlines():
        if line.startswith(" ") and name:
            parts[name] += line.strip().replace(":", "")
        elif line.endswith(":"):
            name = line[:-1]
            parts[name] = ""
        else:
            name = None
    widths = {"privateExponent": KEY_BITS, "exponent1": KEY_BITS // 2,
              "exponent2": KEY_BITS // 2, "coefficient": KEY_BITS // 2}
    return all(int(parts[part], 16).bit_length() > bits - 8 for part, bits in widths.items())


def make_certificates(folder, ca_name, name, days, server_names):
    """Writes ca.pem, server.pem/.key, client.pem/.key, client-full.pem and
    client.p12 (the client's certificate and key as Windows takes them,
    without a password) into the folder. The CA's common name is `ca_name`, the others' "<name>
    server" and "<name> client"; `server_names` is the server's
    subjectAltName value."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    with open(os.path.join(folder, "certificates.cnf"), "w") as f:
        f.write(CONFIG % server_names)
    # RSA keys: Windows' certificate store takes a client key of a PKCS #12
    # file only as RSA under Wine, whose chain check also misreads some
    # ECDSA signatures.
    common = ["req", "-x509", "-days", str(days), "-config", "certificates.cnf"]
    openssl(*common, "-newkey", "rsa:%d" % KEY_BITS, "-nodes", "-extensions", "ca",
            "-keyout", "ca.key", "-out", "ca.pem", "-subj", "/CN=" + ca_name)
    for part in ("server", "client"):
        make_key(openssl, folder, part + ".key", full_width=(part == "client"))
        openssl(*common, "-key", part + ".key", "-extensions", part, "-CA", "ca.pem", "-CAkey", "ca.key",
                "-out", part + ".pem", "-subj", "/CN=%s %s" % (name, part))
    with open(os.path.join(folder, "client-full.pem"), "wb") as out:
        for part in ("client.pem", "client.key"):
            with open(os.path.join(folder, part), "rb") as f:
                out.write(f.read())
    # Algorithms every Windows release imports (OpenSSL 3's defaults are
    # newer than some accept).
    openssl("pkcs12", "-export", "-in", "client.pem", "-inkey", "client.key", "-out", "client.p12",
            "-passout", "pass:", "-certpbe", "PBE-SHA1-3DES", "-keypbe", "PBE-SHA1-3DES", "-macalg", "sha1")
