#!/usr/bin/env python3
"""Writes the starting corpus of every fuzz target into fuzz/corpus/<target>/.

Deterministic: fixed keys, fixed CBC IVs, no randomness, so running it again
gives the same files. The keys and second factors match fuzz/FuzzSupport.cpp
and fuzz/fuzz_open_data_file.cpp. AES comes from the openssl command.
"""
import base64
import hashlib
import os
import struct
import subprocess

KEY = bytes(range(32)).hex()
OZMIRA_KEY = bytes(range(32, 64)).hex()
YUBIKEY_OTP = "ccccccfuzzke" + "jhgfedcba" * 3 + "jhgfe"
EMAIL = "fuzz@example.com"
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>'
HERE = os.path.dirname(os.path.abspath(__file__))


def sha256_hex(text):
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def derive_key_hex(a, b):
    return sha256_hex(a.lower().replace(" ", "") + b)


def derive_password_hash(a, b):
    return sha256_hex(derive_key_hex(a, b) + b)


def aes(mode, key_hex, data, iv=None):
    command = ["openssl", "enc", "-aes-256-" + mode, "-K", key_hex, "-nosalt"]
    if iv is not None:
        command += ["-iv", iv.hex()]
    return subprocess.run(command, input=data, check=True, capture_output=True).stdout


def ecb(key_hex, text):
    return aes("ecb", key_hex, text.encode("utf-8"))


def ecb_text(key_hex, text):
    return base64.b64encode(ecb(key_hex, text)).decode("ascii")


def cbc_raw(key_hex, text, iv):
    return b"!" + iv + aes("cbc", key_hex, text.encode("utf-8"), iv)


def cbc_text(key_hex, text, iv):
    raw = cbc_raw(key_hex, text, iv)
    return "!" + base64.b64encode(raw[1:17]).decode() + "|" + base64.b64encode(raw[17:]).decode()


def item(data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    return struct.pack(">I", len(data)) + data


def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body


def vault_xml(key):
    return (
        DECLARATION + "<response><accounts accts_version=\"12\">"
        '<account name="' + ecb_text(key, "Bank") + '" group="' + ecb_text(key, "Money") + '" '
        'url="' + "https://bank.example/".encode().hex() + '" extra="' + cbc_text(key, "notes", bytes(16)) + '" '
        'id="1" fav="1" sn="0">'
        '<login u="' + ecb_text(key, "user") + '" p="' + ecb_text(key, "pw") + '" url="">'
        '<field name="pass" type="password" value="' + ecb_text(key, "pw") + '"/>'
        '<field name="keep" type="checkbox" value="on"/></login></account>'
        "<!-- note --><other/></accounts></response>"
    )


def binary_accounts(key, with_email):
    group = ecb(key, "Group")
    body = b"".join(
        [item("7"), item(ecb(key, "Site")), item(group), item("http://site.example/".encode().hex()),
         item(cbc_raw(key, "extra text", bytes(range(16)))), item("0"), item("0"), item(ecb(key, "user")),
         item(b""), item("0"), item("0"), item("0")]
    )
    placeholder = b"".join([item("8"), item(b""), item(group), item("http://group".encode().hex())] + [item(b"")] * 8)
    field = item("pass") + item("password") + item(ecb(key, "secret")) + item("")
    parts = [b"TSAV", item("12"), chunk(b"ACCT", body), chunk(b"ACFL", field), chunk(b"ACCT", placeholder),
             chunk(b"ACOF", item("n") + item("checkbox") + item("on") + item("1"))]
    if with_email:
        parts.insert(2, chunk(b"ENCU", ecb_text(key, EMAIL).encode()))
    return b"".join(parts)


def envelope(kind, key, xml):
    return "type=" + kind + "\ndata=" + ecb_text(key, xml[len(DECLARATION):])


def xml_attribute(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
            .replace("\n", "&#10;"))


def service_answer(command, rc, row=None):
    """The first byte picks the request the answer belongs to (fuzz_service_answer)."""
    body = DECLARATION + '\n<tessarin rc="' + rc + '">'
    if row is not None:
        body += "<data" + "".join(' %s="%s"' % (k, xml_attribute(v)) for k, v in row.items()) + "/>"
    return bytes([command]) + (body + "</tessarin>").encode("utf-8")


def plain_vault_xml(key):
    """The form the tag scan reads: no comment, references and line ends in plain values."""
    return (
        DECLARATION + "\n<response>\n <accounts accts_version='12' cbc=\"1\">\n"
        '  <account name="' + ecb_text(key, "Shop") + '" group="' + ecb_text(key, "") + '" sn="1" '
        'url="' + "https://shop.example/".encode().hex() + '" m="a &amp; b &lt;c&gt;\r\nd"/>\n'
        '  <account name = "' + cbc_text(key, "Mail", bytes(16)) + '" id="2" fav="1" fav="0">'
        '<login u="' + ecb_text(key, "me") + '" p="' + ecb_text(key, "secret") + '" url="6162">'
        '<otherfield name="n" type="text" value="' + ecb_text(key, "v") + '"><x/></otherfield>'
        '<field name="c" type="checkbox" value="&quot;on&apos;" checked="1" />'
        "</login><note/></account>\n </accounts>\n <other><nested a=\"1\"/></other>\n</response>\n"
    )


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def main():
    xml = vault_xml(KEY)
    tsav = binary_accounts(KEY, True)

    write("fuzz_binary_accounts", "accounts", tsav)
    write("fuzz_binary_accounts", "no-email", binary_accounts(KEY, False))
    write("fuzz_binary_accounts", "error-text", b"error: no vault")

    write("fuzz_parse_xml", "vault.xml", xml)
    write("fuzz_parse_xml", "plain-vault.xml", plain_vault_xml(KEY))
    write("fuzz_parse_xml", "binary.txt", "TSB64" + base64.b64encode(tsav).decode())
    write("fuzz_parse_xml", "declared-binary.txt", DECLARATION + "TSB64" + base64.b64encode(tsav).decode())
    write("fuzz_parse_xml", "other-root.xml", "<other><accounts><account name=\"x\"/></accounts></other>")

    write("fuzz_codecs", "ecb-base64", b"\x01" + ecb_text(KEY, "hello").encode())
    write("fuzz_codecs", "ecb-raw", b"\x00" + ecb(KEY, "raw bytes"))
    write("fuzz_codecs", "cbc-text", b"\x03" + cbc_text(KEY, "chained", bytes(range(16))).encode())
    write("fuzz_codecs", "hex-and-padding", b"\x01" + b"0a1B2c=\n")

    yubikey_key = sha256_hex(derive_password_hash("OrchidTulipMint", YUBIKEY_OTP[:12]))
    files = {
        "plain": b"\x00" + ecb_text(KEY, xml).encode(),
        "binary": b"\x00" + tsav,
        "ozmira-offline": b"\x00" + ecb_text(KEY, envelope("ozmiraoffline", OZMIRA_KEY, xml)).encode(),
        "yubikey-offline": b"\x00" + ecb_text(KEY, envelope("yubikeyoffline", yubikey_key, xml)).encode(),
        "ozmira-online": b"\x00" + ecb_text(KEY, envelope("ozmiraonline", OZMIRA_KEY, xml)).encode(),
        "protected": b"\x01" + base64.b64encode(b"FBDP\x01" + bytes(40)),
    }
    for name, data in files.items():
        write("fuzz_open_data_file", name, data)

    session = "s" * 32
    answers = {
        "getdata-ok": service_answer(0, "OK", {"server_sessionid": session, "xml": xml, "yubikeyenabled": "0",
                                               "ozmiraenabled": "0"}),
        "getdata-ozmira-offline": service_answer(0, "OK", {"xml": xml, "ozmiraenabled": "1",
                                                           "ozmiraofflineok": "1", "ozmirapassword": OZMIRA_KEY}),
        "getdata-yubikey-online": service_answer(0, "OK", {"xml": xml, "yubikeyenabled": "1",
                                                           "yubikeyofflineok": "0", "otpsecretenckey": OZMIRA_KEY}),
        "getdata-grid": service_answer(0, "SERVER_gridreqd", {"challenge": "A1 B2 C3 D4"}),
        "getdata-refused": service_answer(0, "SERVER_passwordwrong"),
        "getdata-cut": service_answer(0, "OK", {"xml": xml})[:60],
        "verify-ozmira-ok": service_answer(1, "OK", {"otpsecretkey": OZMIRA_KEY}),
        "verify-yubikey-refused": service_answer(2, "SERVER_otpwrong"),
    }
    for name, data in answers.items():
        write("fuzz_service_answer", name, data)

    urls = {
        "domain-path": "https://tessarin.example/beta/",
        "no-scheme": "//staging.tessarin.example/v2/",
        "localhost": "http://localhost:8080/dev/",
        "ipv6": "http://[::1]:65535/",
        "loopback-https": "https://127.0.0.1:1/",
        "backslash-user": "https://attacker.example\\@tessarin.example/",
        "backslash-path": "http://127.0.0.1:1/a\\b/",
        "user-part": "https://tessarin.example@attacker.example/",
    }
    for name, url in urls.items():
        write("fuzz_service_url", name, url)


if __name__ == "__main__":
    main()
