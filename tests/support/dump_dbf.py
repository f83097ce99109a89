"""Prints every field and record of a table as dbfread (an independent reader) sees them.

One line per field: "field NAME TYPE LENGTH DECIMALS"; one line per record: "record" then
NAME=repr(value) for every field, memos as hex. Deleted records are listed with "deleted".
"""
import sys

import dbfread


def show(value):
    if isinstance(value, bytes):
        return value.hex()
    return repr(value)


def show_hex(value):
    if isinstance(value, bytes):
        return value.hex()
    if isinstance(value, str):
        return value.encode("latin-1").hex()
    return repr(value)


def main(path, mode="repr"):
    # "hex" mode reads text as Latin-1 and prints every text and memo value as hex bytes, for
    # tables whose text is not UTF-8.
    encoding = "latin-1" if mode == "hex" else "utf-8"
    if mode == "hex":
        global show
        show = show_hex
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors="strict")
    for f in table.fields:
        print("field", f.name, f.type, f.length, f.decimal_count)
    for kind, records in (("record", table.records), ("deleted", table.deleted)):
        for rec in records:
            print(kind, " ".join("%s=%s" % (k, show(v)) for k, v in rec.items()))


if __name__ == "__main__":
    main(*sys.argv[1:])
