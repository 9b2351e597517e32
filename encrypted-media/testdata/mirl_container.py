#!/usr/bin/env python3
"""A second, deliberately independent implementation of the .mirl container.

It is written from the byte layout alone (no code shared with the C++ side)
and lets the tests check both directions: containers we write must open
here, and containers written here must open in mirl-cli.

    mirl_container.py encrypt IN OUT [--chunk-size N] [--rounds N] [--extension EXT]
    mirl_container.py decrypt IN OUT

The password is one line read from standard input.
"""
import argparse
import hashlib
import os
import struct
import sys
import unicodedata

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

MAGIC = b"MIRLENC\x00"
HEADER_SIZE = 128
TAG_SIZE = 16
HEADER_INDEX = 0xFFFFFFFF


class FormatError(Exception):
    pass


def keys_for(password, salt, rounds):
    secret = unicodedata.normalize("NFC", password).encode("utf-8")
    root = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt,
                      iterations=rounds).derive(secret)

    def subkey(info):
        return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt,
                    info=info).derive(root)

    return subkey(b"mirl/v1/header"), subkey(b"mirl/v1/chunk")


def nonce(prefix, index):
    return prefix + struct.pack("<I", index)


def chunk_aad(digest, index, length):
    return digest + struct.pack("<II", index, length)


def encrypt(source, target, password, chunk_size, rounds, extension):
    with open(source, "rb") as f:
        plain = f.read()
    salt, prefix = os.urandom(16), os.urandom(8)
    header_key, chunk_key = keys_for(password, salt, rounds)
    ext = extension.encode("ascii")
    head = bytearray(HEADER_SIZE)
    head[0:8] = MAGIC
    head[8:12] = bytes([1, 0, 1, 1])
    struct.pack_into("<IIIII", head, 12, 1, HEADER_SIZE, chunk_size, rounds, 0)
    struct.pack_into("<Q", head, 32, len(plain))
    head[40:56] = salt
    head[56:64] = prefix
    head[64] = len(ext)
    head[65:65 + len(ext)] = ext
    head[112:128] = ChaCha20Poly1305(header_key).encrypt(
        nonce(prefix, HEADER_INDEX), b"", bytes(head[0:112]))
    digest = hashlib.sha256(bytes(head[0:112])).digest()
    aead = ChaCha20Poly1305(chunk_key)
    with open(target, "wb") as out:
        out.write(head)
        for index, start in enumerate(range(0, len(plain), chunk_size)):
            piece = plain[start:start + chunk_size]
            out.write(aead.encrypt(nonce(prefix, index), piece,
                                   chunk_aad(digest, index, len(piece))))


def decrypt(source, target, password):
    with open(source, "rb") as f:
        data = f.read()
    if len(data) < HEADER_SIZE:
        raise FormatError("truncated")
    head = data[:HEADER_SIZE]
    if head[0:8] != MAGIC or head[8:12] != bytes([1, 0, 1, 1]):
        raise FormatError("not a version 1 container")
    one, length, chunk_size, rounds, reserved = struct.unpack_from("<IIIII", head, 12)
    (original_length,) = struct.unpack_from("<Q", head, 32)
    if (one, length, reserved) != (1, HEADER_SIZE, 0) or not 65536 <= chunk_size <= 8388608:
        raise FormatError("invalid header")
    if not 100000 <= rounds <= 5000000:
        raise FormatError("unsafe rounds")
    if any(head[80:112]) or head[64] > 15 or any(head[65 + head[64]:80]):
        raise FormatError("invalid header")
    chunk_count = 0 if original_length == 0 else (original_length - 1) // chunk_size + 1
    if len(data) != HEADER_SIZE + original_length + TAG_SIZE * chunk_count:
        raise FormatError("wrong length")
    salt, prefix = head[40:56], head[56:64]
    header_key, chunk_key = keys_for(password, salt, rounds)
    try:
        ChaCha20Poly1305(header_key).decrypt(nonce(prefix, HEADER_INDEX), head[112:128],
                                             head[0:112])
    except InvalidTag:
        raise FormatError("wrong password or damaged header")
    digest = hashlib.sha256(head[0:112]).digest()
    aead = ChaCha20Poly1305(chunk_key)
    out = bytearray()
    position = HEADER_SIZE
    for index in range(chunk_count):
        size = min(chunk_size, original_length - index * chunk_size)
        sealed = data[position:position + size + TAG_SIZE]
        position += size + TAG_SIZE
        try:
            out += aead.decrypt(nonce(prefix, index), sealed, chunk_aad(digest, index, size))
        except InvalidTag:
            raise FormatError("chunk %d damaged" % index)
    with open(target, "wb") as f:
        f.write(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["encrypt", "decrypt"])
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--chunk-size", type=int, default=1048576)
    parser.add_argument("--rounds", type=int, default=600000)
    parser.add_argument("--extension", default="")
    args = parser.parse_args()
    password = sys.stdin.readline().rstrip("\n")
    try:
        if args.command == "encrypt":
            encrypt(args.source, args.target, password, args.chunk_size, args.rounds,
                    args.extension)
        else:
            decrypt(args.source, args.target, password)
    except FormatError as error:
        print("error: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
