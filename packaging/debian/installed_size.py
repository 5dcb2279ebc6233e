#!/usr/bin/env python3
"""Sets a .deb's Installed-Size as dpkg-gencontrol counts it (deb-substvars):
each regular file and symlink in the data archive by its size in KiB,
rounded up, and 1 KiB for anything else (a folder). CPack sums the sizes
the file system gives the staged files, folders too, which another kind of
file system gives otherwise (a block each on ext4, far less on tmpfs), so
that the same sources gave a different .deb there; the data archive's own
sizes are the same everywhere.

The control archive is written again with the new control file, every
member's other fields (owner, mode, time) and order as they were, in the
GNU tar format CPack writes, compressed as gzip -9n would (no name, no
time); the ar archive with each member's header as it was but for the size.
The package is changed in place.

    installed_size.py PACKAGE.deb
"""

import gzip
import io
import lzma
import re
import sys
import tarfile

AR_MAGIC = b"!<arch>\n"
AR_HEADER = 60
# Where the size sits in an ar member's header, and its width.
AR_SIZE = slice(48, 58)


def ar_members(data):
    """(header, content) of each member of an ar archive."""
    if not data.startswith(AR_MAGIC):
        raise SystemExit("not an ar archive")
    members, offset = [], len(AR_MAGIC)
    while offset < len(data):
        header = data[offset:offset + AR_HEADER]
        size = int(header[AR_SIZE].decode("ascii"))
        start = offset + AR_HEADER
        members.append((header, data[start:start + size]))
        offset = start + size + size % 2
    return members


def ar_archive(members):
    """The ar archive of (header, content) members, each header's size set
    to its content's."""
    out = [AR_MAGIC]
    for header, content in members:
        size = str(len(content)).ljust(AR_SIZE.stop - AR_SIZE.start).encode("ascii")
        out += [header[:AR_SIZE.start], size, header[AR_SIZE.stop:], content]
        if len(content) % 2:
            out.append(b"\n")
    return b"".join(out)


def member_name(header):
    return header[:16].decode("ascii").rstrip().rstrip("/")


def unpacked(name, content):
    """A tar archive's bytes from the ar member `name`."""
    if name.endswith(".gz"):
        return gzip.decompress(content)
    if name.endswith(".xz"):
        return lzma.decompress(content)
    if name.endswith(".tar"):
        return content
    raise SystemExit("an archive this does not read: %s" % name)


def installed_kib(data_tar):
    """The Installed-Size of a data archive, as dpkg-gencontrol counts."""
    total = 0
    with tarfile.open(fileobj=io.BytesIO(data_tar)) as archive:
        for member in archive.getmembers():
            if member.isfile():
                total += (member.size + 1023) // 1024
            elif member.issym():
                total += (len(member.linkname.encode("utf-8")) + 1023) // 1024
            else:
                total += 1
    return total


def control_archive(control_tar, kib):
    """The control archive (tar) again, its control file's Installed-Size
    set to kib."""
    source = tarfile.open(fileobj=io.BytesIO(control_tar))
    out = io.BytesIO()
    with source, tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as target:
        for member in source.getmembers():
            content = source.extractfile(member).read() if member.isfile() else None
            if member.isfile() and member.name.lstrip("./") == "control":
                text = content.decode("utf-8")
                text, count = re.subn(r"^Installed-Size: \d+$", "Installed-Size: %d" % kib, text, flags=re.M)
                if count != 1:
                    raise SystemExit("the control file has no Installed-Size field")
                content = text.encode("utf-8")
                member.size = len(content)
            target.addfile(member, io.BytesIO(content) if content is not None else None)
    return out.getvalue()


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    path = sys.argv[1]
    with open(path, "rb") as f:
        members = ar_members(f.read())
    names = [member_name(header) for header, _ in members]
    control = next(i for i, name in enumerate(names) if name.startswith("control.tar"))
    data = next(i for i, name in enumerate(names) if name.startswith("data.tar"))
    if not names[control].endswith(".gz"):
        raise SystemExit("the control archive is not gzip: %s" % names[control])
    kib = installed_kib(unpacked(names[data], members[data][1]))
    tar = control_archive(unpacked(names[control], members[control][1]), kib)
    header = members[control][0]
    members[control] = (header, gzip.compress(tar, compresslevel=9, mtime=0))
    with open(path, "wb") as f:
        f.write(ar_archive(members))
    print("%s: Installed-Size %d" % (path, kib))
    return 0


if __name__ == "__main__":
    sys.exit(main())
