#!/usr/bin/env python3
# Writes the update tests' packages into a folder: good and hostile zips.
# Usage: make_packages.py <folder>
import os, stat, sys, zipfile

out = sys.argv[1]


def make(name, entries):
    with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as z:
        for entry in entries:
            if isinstance(entry, zipfile.ZipInfo):
                z.writestr(entry, "/etc/passwd")
            elif entry.endswith("/"):
                z.writestr(entry, b"")
            else:
                z.writestr(entry, ("contents of %s\n" % entry) * 50)


make("good.zip", ["src/", "src/start.lua", "res/", "res/lib64/", "res/lib64/start.zip"])
make("second.zip", ["src/", "src/start.lua", "src/extra.lua"])
make("nodirs.zip", ["a/x.txt"])
make("slip.zip", ["ok.txt", "../evil.txt"])
make("deepslip.zip", ["a/", "a/../../evil.txt"])
make("absolute.zip", ["/tmp/kite-evil.txt"])
make("backslash.zip", ["..\\evil.txt"])
link = zipfile.ZipInfo("link")
link.create_system = 3
link.external_attr = (stat.S_IFLNK | 0o777) << 16
make("symlink.zip", ["ok.txt", link])
# A byte flipped inside the compressed data of the one entry: CRC mismatch.
make("corrupt.zip", ["big.txt"])
data = bytearray(open(os.path.join(out, "corrupt.zip"), "rb").read())
data[60] ^= 0xFF
open(os.path.join(out, "corrupt.zip"), "wb").write(bytes(data))
open(os.path.join(out, "notzip.zip"), "wb").write(b"<html>404 page</html>")
# Big enough that a kill lands in the middle of the download.
big = ["src/"] + ["src/f%03d.lua" % i for i in range(200)]
with zipfile.ZipFile(os.path.join(out, "large.zip"), "w", zipfile.ZIP_STORED) as z:
    for entry in big:
        z.writestr(entry, b"" if entry.endswith("/") else os.urandom(20000))
