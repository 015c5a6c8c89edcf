#!/usr/bin/python3
"""A mail server for the reminder tests, on 127.0.0.1: every message it
accepts is written to OUT/NNN.eml, preceded by an X-Rcpt line with its
envelope recipients. Its port is written to PORT_FILE once it listens.

  --tls            STARTTLS required, on a certificate it makes itself
  --auth USER:PW   authentication required (after STARTTLS)
  --refuse         every recipient refused with 550
  --hang           accepts connections and never answers
"""
import argparse, asyncio, datetime, os, socket, ssl, sys, time

ap = argparse.ArgumentParser()
ap.add_argument('--out', required=True)
ap.add_argument('--port-file', required=True)
ap.add_argument('--tls', action='store_true')
ap.add_argument('--auth')
ap.add_argument('--refuse', action='store_true')
ap.add_argument('--hang', action='store_true')
args = ap.parse_args()


def free_port():
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


def announce(port):
    tmp = args.port_file + '.tmp'
    with open(tmp, 'w') as f:
        f.write(str(port))
    os.rename(tmp, args.port_file)


if args.hang:
    s = socket.socket()
    s.bind(('127.0.0.1', 0))
    s.listen(5)
    announce(s.getsockname()[1])
    held = []
    while True:
        c, _ = s.accept()
        held.append(c)


def make_certificate(folder):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import rsa
    from cryptography.x509.oid import NameOID
    import ipaddress
    key = rsa.generate_private_key(public_exponent=65537, key_size=2048)
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, 'smtp.prova')])
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder().subject_name(name).issuer_name(name).public_key(key.public_key())
            .serial_number(x509.random_serial_number()).not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=30))
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address('127.0.0.1'))]), False)
            .sign(key, hashes.SHA256()))
    cert_path, key_path = os.path.join(folder, 'server.pem'), os.path.join(folder, 'server.key')
    with open(cert_path, 'wb') as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(key_path, 'wb') as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                                  serialization.NoEncryption()))
    return cert_path, key_path


from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Handler:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.refuse:
            return '550 5.7.1 Destinatario non ammesso'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        path = os.path.join(args.out, '%03d.eml' % Handler.count)
        with open(path + '.tmp', 'wb') as f:
            f.write(('X-Rcpt: %s\r\n' % ','.join(envelope.rcpt_tos)).encode() + envelope.original_content)
        os.rename(path + '.tmp', path)
        return '250 Messaggio accettato'


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and \
        (auth_data.login + b':' + auth_data.password).decode() == args.auth
    return AuthResult(success=ok, handled=False)


options = {}
if args.tls:
    cert, key = make_certificate(args.out)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    options.update(tls_context=context, require_starttls=True)
if args.auth:
    options.update(auth_required=True, auth_require_tls=args.tls, authenticator=authenticator)
port = free_port()
controller = Controller(Handler(), hostname='127.0.0.1', port=port, server_hostname='smtp.prova', **options)
controller.start()
announce(port)
try:
    while True:
        time.sleep(3600)
finally:
    controller.stop()
