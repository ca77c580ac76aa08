#!/usr/bin/env python3
# Writes the update tests' packages into a folder: good and hostile zips.
# Usage: make_packages.py <folder>
import io, os, stat, struct, sys, zipfile, zlib

out = sys.argv[1]


def make(name, entries):
    with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as z:
        for entry in entries:
            if isinstance(entry, tuple):
                z.writestr(entry[0], entry[1])
            elif isinstance(entry, zipfile.ZipInfo):
                z.writestr(entry, "/etc/passwd")
            elif entry.endswith("/"):
                z.writestr(entry, b"")
            else:
                z.writestr(entry, ("contents of %s\n" % entry) * 50)


def archive(entries):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        for name, contents in entries:
            z.writestr(name, contents)
    return data.getvalue()


# A start archive as start-up loads it.
start = archive([("start/", b""), ("start/main.lua", b"release_print('start from the update')\n")])
make("good.zip", ["src/", "src/start.lua", "res/", "res/lib64/", ("res/lib64/start.zip", start)])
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
# Start archives start-up could not read, and a package carrying its own
# completion marker.
make("badstart.zip", ["res/", "res/lib64/", "res/lib64/start.zip"])
make("emptystart.zip", ["res/", "res/lib64/", ("res/lib64/start.zip", b"")])
make("startdir.zip", ["res/", "res/lib64/", "res/lib64/start.zip/", "res/lib64/start.zip/main.lua"])
make("marker.zip", ["src/", "src/start.lua", ".complete", "res/", "res/lib64/", ("res/lib64/start.zip", start)])


# count entries of size bytes whose directory records all point at one
# deflated local entry: a small file that unpacks to count * size bytes. The
# directory may declare another size than the data holds.
def shared_stream(name, count, size, declared=None):
    plain = b"\0" * size
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(plain) + packer.flush()
    crc = zlib.crc32(plain)
    declared = size if declared is None else declared
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(packed), size, 5, 0) + b"f0000" + packed
    directory = b"".join(
        struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(packed), declared, 5, 0, 0, 0, 0,
                    0, 0) + (b"f%04d" % i) for i in range(count))
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(directory), len(local), 0)
    open(os.path.join(out, name), "wb").write(local + directory + end)


shared_stream("bomb.zip", 16, 1 << 20)
# 4096 entries declaring nearly 4 GiB each: 16 TiB, more than any disk holds.
shared_stream("huge.zip", 4096, 1024, 0xFFFFFFFE)
make("zeros.zip", [("z%d" % i, b"\0" * (1 << 20)) for i in range(3)])
