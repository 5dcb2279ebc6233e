#!/usr/bin/env python3
"""Checks that every file time inside the given packages is one given time:
the .deb's ar members and every member of its control and data archives; a
zip's entries, in their DOS date and time and in the extended-timestamp field
(modification, access and creation times).

    check_package_times.py --time SECONDS PACKAGE...

Exit status 0 when every time is the given one; 1 with each other time shown.
"""

import argparse
import datetime
import io
import lzma
import struct
import sys
import tarfile
import zipfile

# The zip extended-timestamp extra field ("UT").
EXTENDED_TIMESTAMP = 0x5455


def ar_members(data):
    """(name, mtime, content) of each member of a System V ar archive."""
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an ar archive")
    offset = 8
    while offset < len(data):
        header = data[offset:offset + 60]
        name = header[0:16].decode("ascii").rstrip().rstrip("/")
        mtime = int(header[16:28].decode("ascii").strip() or "0")
        size = int(header[48:58].decode("ascii").strip())
        start = offset + 60
        yield name, mtime, data[start:start + size]
        offset = start + size + (size % 2)


def open_tar(name, content):
    if name.endswith(".xz"):
        content = lzma.decompress(content)
    return tarfile.open(fileobj=io.BytesIO(content), mode="r:*")


def deb_times(path):
    with open(path, "rb") as package:
        data = package.read()
    for name, mtime, content in ar_members(data):
        yield "%s: %s" % (path, name), mtime
        if name.startswith(("control.tar", "data.tar")):
            with open_tar(name, content) as archive:
                for member in archive.getmembers():
                    yield "%s: %s: %s" % (path, name, member.name), member.mtime
            if name.endswith(".gz"):
                # The gzip header's own time: none (0) or the given one.
                gzip_time = struct.unpack("<I", content[4:8])[0]
                if gzip_time != 0:
                    yield "%s: %s (gzip header)" % (path, name), gzip_time


def zip_times(path):
    with zipfile.ZipFile(path) as archive:
        for entry in archive.infolist():
            label = "%s: %s" % (path, entry.filename)
            # The DOS time has no zone and two-second steps: it must read as
            # the given time in UTC.
            yield label + " (DOS time)", datetime.datetime(
                *entry.date_time, tzinfo=datetime.timezone.utc).timestamp()
            extra = entry.extra
            while len(extra) >= 4:
                kind, size = struct.unpack("<HH", extra[:4])
                body = extra[4:4 + size]
                if kind == EXTENDED_TIMESTAMP:
                    flags = body[0]
                    times = body[1:]
                    for bit, what in ((1, "modified"), (2, "accessed"), (4, "created")):
                        if flags & bit and len(times) >= 4:
                            yield "%s (%s)" % (label, what), struct.unpack("<I", times[:4])[0]
                            times = times[4:]
                extra = extra[4 + size:]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--time", type=int, required=True)
    parser.add_argument("packages", nargs="+")
    args = parser.parse_args()

    wrong = 0
    for path in args.packages:
        if path.endswith(".deb"):
            times = list(deb_times(path))
        elif path.endswith(".zip"):
            times = list(zip_times(path))
        else:
            print("%s: not a package this check reads" % path)
            return 1
        for label, time in times:
            if time != args.time:
                print("%s: time %d, not %d" % (label, time, args.time))
                wrong += 1
        print("%s: %d times checked" % (path, len(times)))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
