#!/usr/bin/env python3
"""A Windows zip as a user gets it, made by cpack from a build's
CPackConfig.cmake into DIR.

Checks what the zip holds: tradecalc.exe in one folder at its top, beside
README.txt, LICENSE.txt (LICENSE with CR LF line ends, as Notepad reads it)
and, when given, the page tradecalc.html and the folder site as built, no
file more or less in it; and all in sorted order. Checks that the program
needs no DLL beside it: every DLL it imports is one that Windows itself
has. Then unzips that folder's files into DIR/shipped/, where the end-to-end
and cross-target tests run the program a user unzips, not the build's own.

    windows_zip_test.py --cpack CPACK --config CPackConfig.cmake --objdump OBJDUMP
                        --license LICENSE [--page tradecalc.html] [--site SITE]
                        --work-dir DIR
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import zipfile

# The DLLs of Windows itself that a mingw-w64 program linked -static may
# import: the kernel's and the system C runtime's. Anything else (libstdc++,
# libgcc, libwinpthread) would have to ship beside the program.
WINDOWS_DLLS = {"kernel32.dll", "msvcrt.dll"}


def made_by_cpack(cpack, config, work_dir):
    """Runs cpack on a build's configuration; returns the zip it wrote."""
    out = os.path.join(work_dir, "zip")
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run([cpack, "--config", config, "-G", "ZIP", "-B", out], check=True,
                   stdout=subprocess.DEVNULL)
    zips = glob.glob(os.path.join(out, "*.zip"))
    assert len(zips) == 1, "cpack wrote %r" % zips
    return zips[0]


def files_of(folder):
    """The files under a folder, by their paths from it with "/"."""
    found = []
    for here, _, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(here, f), folder).replace(os.sep, "/") for f in files]
    return sorted(found)


def check_site(archive, site_folder, top):
    """The zip's folder site beside tradecalc.exe holds the built site's
    files, each with its bytes, and nothing else."""
    inside = top + "site/"
    zipped = sorted(n[len(inside):] for n in archive.namelist() if n.startswith(inside) and not n.endswith("/"))
    built = files_of(site_folder)
    assert built, "no files in the site folder %s" % site_folder
    assert zipped == built, "the zip's site/ holds %r, the built site %r" % (zipped, built)
    for name in built:
        with open(os.path.join(site_folder, name), "rb") as f:
            assert archive.read(inside + name) == f.read(), "site/%s is not as built" % name


def check_contents(archive, license_path, page_path, site_folder):
    """The folder at the zip's top that holds tradecalc.exe, after checking
    its other files."""
    names = archive.namelist()
    print("\n".join("    " + name for name in names))
    # Sorted, as CPack writes a component's files; a zip without components
    # would follow the order in which the file system lists the staging
    # folder, and its bytes would depend on where it was made.
    assert names == sorted(names), "the zip's files are not in sorted order"
    programs = [n for n in names if n.endswith("/tradecalc.exe") and n.count("/") == 1]
    assert len(programs) == 1, "no tradecalc.exe in one folder at the top: %r" % names
    top = programs[0][:-len("tradecalc.exe")]
    assert top + "README.txt" in names, "no README.txt beside tradecalc.exe"
    assert top + "LICENSE.txt" in names, "no LICENSE.txt beside tradecalc.exe"
    with open(license_path, "rb") as source:
        expected = source.read().replace(b"\n", b"\r\n")
    assert archive.read(top + "LICENSE.txt") == expected, "LICENSE.txt is not LICENSE with CR LF line ends"
    if page_path:
        with open(page_path, "rb") as page:
            assert archive.read(top + "tradecalc.html") == page.read(), \
                "no tradecalc.html as built beside tradecalc.exe"
    if site_folder:
        check_site(archive, site_folder, top)
    return top


def imported_dlls(objdump, program):
    listing = subprocess.run([objdump, "-p", program], check=True, stdout=subprocess.PIPE).stdout
    return re.findall(rb"^\s*DLL Name: (\S+)", listing, re.M)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--license", required=True)
    parser.add_argument("--page")
    parser.add_argument("--site")
    parser.add_argument("--work-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.work_dir, exist_ok=True)

    zip_path = made_by_cpack(args.cpack, args.config, args.work_dir)
    print("zip:", zip_path)

    shipped = os.path.join(args.work_dir, "shipped")
    shutil.rmtree(shipped, ignore_errors=True)
    os.makedirs(shipped)
    with zipfile.ZipFile(zip_path) as archive:
        top = check_contents(archive, args.license, args.page, args.site)
        for name in archive.namelist():
            if name.startswith(top) and not name.endswith("/"):
                target = os.path.join(shipped, name[len(top):])
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(archive.read(name))

    program = os.path.join(shipped, "tradecalc.exe")
    dlls = imported_dlls(args.objdump, program)
    print("tradecalc.exe imports:", b" ".join(dlls).decode())
    assert dlls, "no imports found in %s: is it a Windows program?" % program
    foreign = [d.decode() for d in dlls if d.decode().lower() not in WINDOWS_DLLS]
    assert not foreign, "tradecalc.exe needs DLLs Windows does not have: %r" % foreign
    return 0


if __name__ == "__main__":
    sys.exit(main())
