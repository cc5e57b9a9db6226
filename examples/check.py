#!/usr/bin/env python3
"""A program of the issuer's, in Python with ctypes and no build step: it refuses to start without a valid
licence on its Keravon key, saying why.

    check.py --public-key licence.key.pub --table challenges.json [--library PATH] [--check-library PATH]
             [--product-id 4661] [--counter 3] [--at UNIX-TIME]

--public-key is the issuer's public key (keravon licence keygen), --table the challenges and answers of a
genuine key (keravon licence table -o challenges.json), --library the device library (the key maker's by name
when not given), --check-library libkeravon-check (libkeravon-check.so.1 by name when not given). Each run takes
one use off the key's execution counter. Exit 0 when it may start, else the library's code.
"""
import argparse
import ctypes
import json
import os
import sys


class Licence(ctypes.Structure):
    _fields_ = [("serial", ctypes.c_uint32), ("product_id", ctypes.c_uint32), ("expires_day", ctypes.c_uint32),
                ("features", ctypes.c_uint32), ("seats", ctypes.c_uint32), ("word_count", ctypes.c_uint32),
                ("words", ctypes.c_uint32 * 64), ("address", ctypes.c_uint32)]


def bind(path):
    """libkeravon-check with the signatures of keravon/check.h."""
    loader = ctypes.WinDLL if os.name == "nt" else ctypes.CDLL  # __stdcall on Windows
    lib = loader(path)
    key = ctypes.c_void_p
    lib.krv_check_open.argtypes = [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.POINTER(key)]
    lib.krv_check_close.argtypes = [key]
    lib.krv_check_close.restype = None
    lib.krv_check_licence.argtypes = [key, ctypes.c_char_p, ctypes.c_int64, ctypes.POINTER(Licence)]
    lib.krv_check_genuine.argtypes = [key, ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32), ctypes.c_size_t]
    lib.krv_check_take_use.argtypes = [key, ctypes.c_uint32, ctypes.POINTER(ctypes.c_uint32)]
    lib.krv_check_text.argtypes = [ctypes.c_int, ctypes.c_char_p]
    lib.krv_check_text.restype = ctypes.c_char_p
    return lib


def main():
    parser = argparse.ArgumentParser(description="Start only with a valid licence on the key.")
    parser.add_argument("--public-key", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--library")
    parser.add_argument("--check-library", default="libkeravon-check.so.1" if os.name != "nt" else "KrvCheck.dll")
    parser.add_argument("--product-id", type=int, default=4661)
    parser.add_argument("--counter", type=int, default=3)
    parser.add_argument("--at", type=int, default=0)
    args = parser.parse_args()
    public_key = bytes.fromhex(open(args.public_key).read().split()[0])
    table = json.load(open(args.table))
    rows = [word for row in table["pairs"] for word in row]
    language = os.environ.get("LANG", "en").encode()

    lib = bind(args.check_library)
    key = ctypes.c_void_p()
    code = lib.krv_check_open(args.library.encode() if args.library else None, args.product_id, 0, ctypes.byref(key))
    licence, left = Licence(), ctypes.c_uint32()
    if code == 0:
        code = lib.krv_check_licence(key, public_key, args.at, ctypes.byref(licence))
        if code == 0:
            code = lib.krv_check_genuine(key, table["slot"], (ctypes.c_uint32 * len(rows))(*rows), len(table["pairs"]))
        if code == 0:
            code = lib.krv_check_take_use(key, args.counter, ctypes.byref(left))
        lib.krv_check_close(key)
    if code != 0:
        print("not starting:", lib.krv_check_text(code, language).decode(), file=sys.stderr)
        return code
    print(f"licensed: key {licence.serial}, features {licence.features}, seats {licence.seats}; {left.value} uses left")
    return 0


if __name__ == "__main__":
    sys.exit(main())
