#!/usr/bin/env python3
"""Writes the cipher test data: a small fixed table file, the key file the test
build compiles in (default keys and mask), and known-answer vectors.

The vectors are computed here, from the cipher's definition, with nothing
shared with the C++ code, so a mistake mirrored on both sides cannot pass.
Run it again only when the test data must change:

    python3 tests/bw4classes/core/make_cipher_vectors.py tests/bw4classes/core/data/cipher
"""
import base64
import os
import struct
import sys
import zlib

SIZE = 256


def table_entry(r, c):
    # Not symmetric in r and c, so a swapped row and column shows.
    return (r * 31 + c * 7 + (r * c) % 13) % 256


def key_bytes(length, mul, add):
    return bytes((i * mul + add) % 256 for i in range(length))


KEY1 = key_bytes(558, 17, 5)   # default key 1, column key
KEY2 = key_bytes(599, 23, 11)  # default key 2, row key
MASK = key_bytes(399, 29, 3)


def effective_table():
    rows = []
    k = 0
    for r in range(SIZE):
        row = []
        for c in range(SIZE):
            row.append((table_entry(r, c) + MASK[k % len(MASK)]) % 256)
            k += 1
        rows.append(row)
    return rows


def encipher(plain, key1, key2, table):
    if not 50 <= len(key1) <= 1999:
        key1 = KEY1
    if not 50 <= len(key2) <= 1999:
        key2 = KEY2
    b = base64.b64encode(plain)
    out = bytes((b[j] + table[key2[j % len(key2)]][key1[j % len(key1)]]) % 256 for j in range(len(b)))
    return base64.b64encode(out)


def table_file():
    # Fields without leading zeros, in lower case on even rows and upper case on odd ones.
    text = "\n".join(" ".join(("%X" if r % 2 else "%x") % table_entry(r, c) for c in range(SIZE)) for r in range(SIZE))
    data = text.encode("ascii")
    # The toolkit's compressed form: big-endian length, then a zlib stream.
    packed = struct.pack(">I", len(data)) + zlib.compress(data, 9)
    encoded = base64.b64encode(packed).decode("ascii")
    return "".join(encoded[i:i + 76] + "\n" for i in range(0, len(encoded), 76))


def hex_list(bs):
    return " ".join("%02x" % b for b in bs)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "bw_enabled.bweset"), "w", newline="\n") as f:
        f.write(table_file())
    with open(os.path.join(folder, "test_keys.txt"), "w", newline="\n") as f:
        f.write("<key1>%s</key1>\n<key2>%s</key2>\n<mask>%s</mask>\n" % (hex_list(KEY1), hex_list(KEY2), hex_list(MASK)))

    table = effective_table()
    plain_long = bytes((i * 7 + 1) % 256 for i in range(3000))
    cases = [
        # name, plain, key 1, key 2 (None: the object's default keys)
        ("empty_default_keys", b"", None, None),
        ("text_default_keys", b"<cmd>hello</cmd>", None, None),
        ("utf8_default_keys", "<t>Grüße – 漢字</t>".encode("utf-8"), None, None),
        ("all_bytes_default_keys", bytes(range(256)), None, None),
        ("shortest_keys", b"The quick brown fox jumps over the lazy dog", key_bytes(50, 3, 1), key_bytes(50, 5, 2)),
        ("coprime_keys_long_text", plain_long, key_bytes(73, 11, 7), key_bytes(61, 13, 9)),
        ("longest_keys", plain_long, key_bytes(1999, 7, 200), key_bytes(1999, 9, 100)),
        ("key1_too_short_uses_default", b"short key one", key_bytes(49, 3, 3), key_bytes(80, 3, 3)),
        ("key2_too_long_uses_default", b"long key two", key_bytes(80, 5, 5), key_bytes(2000, 5, 5)),
        ("row_key_differs_from_column_key", b"rows and columns", key_bytes(64, 1, 0), key_bytes(64, 0, 9)),
    ]
    with open(os.path.join(folder, "vectors.txt"), "w", newline="\n") as f:
        f.write("# name|plain (hex)|key 1 (hex, empty: default)|key 2 (hex, empty: default)|enciphered\n")
        for name, plain, k1, k2 in cases:
            use1 = KEY1 if k1 is None else k1
            use2 = KEY2 if k2 is None else k2
            cipher = encipher(plain, use1, use2, table).decode("ascii")
            f.write("|".join([name, plain.hex(), "" if k1 is None else k1.hex(), "" if k2 is None else k2.hex(), cipher]) + "\n")


if __name__ == "__main__":
    main()
