#!/usr/bin/env python3
"""Writes and checks history files with Python's plistlib, independently of
the C++ archive code.

  history_plist.py write RECORDS OUT  RECORDS: one record per line, fields separated
                                    by tabs: url, name, md5, played (1/0/-),
                                    date (seconds since 2001), duration (or -).
                                    A field "-" leaves the key out. Options on
                                    the first line after "#": mutable,
                                    nsstring.
  history_plist.py read FILE        Checks the keyed-archive layout strictly and
                                    prints the records in the RECORDS format.
"""
import plistlib
import sys

UID = plistlib.UID


def write(records_path, out_path):
    lines = open(records_path, encoding="utf-8").read().splitlines()
    options = set()
    if lines and lines[0].startswith("#"):
        options = set(lines[0][1:].split())
        lines = lines[1:]
    objects = ["$null"]

    def add(obj):
        objects.append(obj)
        return UID(len(objects) - 1)

    classes = {}

    def class_ref(name, chain):
        if name not in classes:
            classes[name] = add({"$classname": name, "$classes": chain})
        return classes[name]

    def string_ref(text):
        if "nsstring" in options:
            holder = {"NS.string": text}
            ref = add(holder)
            holder["$class"] = class_ref("NSMutableString", ["NSMutableString", "NSString", "NSObject"])
            return ref
        return add(text)

    array = {}
    root = add(array)
    refs = []
    for line in lines:
        url, name, md5, played, date, duration = line.split("\t")
        record = {}
        ref = add(record)
        if url != "-":
            url_obj = {"NS.base": UID(0)}
            url_ref = add(url_obj)
            url_obj["NS.relative"] = string_ref(url)
            url_obj["$class"] = class_ref("NSURL", ["NSURL", "NSObject"])
            record["MirlPHUrl"] = url_ref
        if name != "-":
            record["MirlPHNme"] = string_ref(name)
        if md5 != "-":
            record["MirlPHResumeStateMd5"] = string_ref(md5)
        if played != "-":
            record["MirlPHPlayed"] = played == "1"
        if date != "-":
            record["MirlPHDate"] = add({"NS.time": float(date), "$class": class_ref("NSDate", ["NSDate", "NSObject"])})
        if duration != "-":
            record["MirlPHDuration"] = float(duration)
        record["$class"] = class_ref("MirlPlay.PlaybackHistory", ["MirlPlay.PlaybackHistory", "NSObject"])
        refs.append(ref)
    array["NS.objects"] = refs
    if "mutable" in options:
        array["$class"] = class_ref("NSMutableArray", ["NSMutableArray", "NSArray", "NSObject"])
    else:
        array["$class"] = class_ref("NSArray", ["NSArray", "NSObject"])
    top = {"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": root}, "$objects": objects}
    with open(out_path, "wb") as out:
        plistlib.dump(top, out, fmt=plistlib.FMT_BINARY)


def fail(message):
    print("invalid: " + message)
    sys.exit(2)


def read(path):
    data = open(path, "rb").read()
    if not data.startswith(b"bplist00"):
        fail("not a binary property list")
    top = plistlib.loads(data, fmt=plistlib.FMT_BINARY)
    if top.get("$archiver") != "NSKeyedArchiver" or top.get("$version") != 100000:
        fail("archiver or version")
    objects = top["$objects"]
    if objects[0] != "$null":
        fail("object 0 is not $null")

    def obj(ref):
        if not isinstance(ref, UID) or ref.data >= len(objects):
            fail("bad reference")
        return objects[ref.data]

    def class_of(o, name):
        cls = obj(o["$class"])
        if cls["$classname"] != name or cls["$classes"][0] != name or cls["$classes"][-1] != "NSObject":
            fail("class " + repr(cls))

    def string(ref):
        value = obj(ref)
        if not isinstance(value, str):
            fail("not a string")
        return value

    root = obj(top["$top"]["root"])
    class_of(root, "NSArray")
    for ref in root["NS.objects"]:
        record = obj(ref)
        class_of(record, "MirlPlay.PlaybackHistory")
        url = obj(record["MirlPHUrl"])
        class_of(url, "NSURL")
        if url["NS.base"] != UID(0):
            fail("URL has a base")
        date = obj(record["MirlPHDate"])
        class_of(date, "NSDate")
        if not isinstance(record["MirlPHPlayed"], bool) or not isinstance(record["MirlPHDuration"], float):
            fail("played or duration kind")
        if not isinstance(date["NS.time"], float):
            fail("date kind")
        print("\t".join([string(url["NS.relative"]), string(record["MirlPHNme"]),
                         string(record["MirlPHResumeStateMd5"]), "1" if record["MirlPHPlayed"] else "0",
                         repr(date["NS.time"]), repr(record["MirlPHDuration"])]))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3])
    else:
        read(sys.argv[2])
