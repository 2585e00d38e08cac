#!/usr/bin/env python3
"""Prints the expected blocks of blowfish_test.cpp, computed with an independent Blowfish.

The archives read each 4-byte half of a block as a little-endian word, while the standard cipher
(here Python's `cryptography` package) reads them big-endian. Swapping the bytes of each half before
and after the standard cipher gives the archives' form. Run: python3 blowfish_reference.py
"""
import random

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:  # older versions
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes

# A key of our own, 55 printable characters like an archive key (not any game's key).
TEST_KEY = b"Test key for tessary's cipher unit, 55 characters long!"
assert len(TEST_KEY) == 55


def swap_halves(data: bytes) -> bytes:
    return b"".join(data[i:i + 4][::-1] for i in range(0, len(data), 4))


def encipher_le(key: bytes, data: bytes) -> bytes:
    whole = len(data) - len(data) % 8
    enc = Cipher(Blowfish(key), modes.ECB()).encryptor()
    out = swap_halves(enc.update(swap_halves(data[:whole])) + enc.finalize())
    return out + data[whole:]


def cpp_bytes(data: bytes) -> str:
    return "{" + ", ".join("0x%02X" % b for b in data) + "}"


def main() -> None:
    rng = random.Random(5)
    cases = [
        (TEST_KEY, bytes(8)),
        (TEST_KEY, bytes(range(8))),
        (TEST_KEY, bytes(rng.randrange(256) for _ in range(8))),
        (b"\x00" * 8, bytes(8)),  # with halves swapped: a published all-zero vector
        (b"abcde", bytes(range(8, 16))),  # a short key is cycled as well
    ]
    for key, plain in cases:
        print('    {"%s"sv, %s, %s},' % (key.decode("latin-1").encode("unicode_escape").decode().replace("\\x00", "\\0"),
                                      cpp_bytes(plain), cpp_bytes(encipher_le(key, plain))))
    # Several blocks and a partial one at the end, which stays as it is.
    plain = bytes(rng.randrange(256) for _ in range(29))
    print("    plain: " + cpp_bytes(plain))
    print("    cipher: " + cpp_bytes(encipher_le(TEST_KEY, plain)))


if __name__ == "__main__":
    main()
