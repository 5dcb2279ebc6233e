"""Running the built program on a byte stream and comparing what it writes.

Shared by the end-to-end runners: how to start the program (natively, under
an emulator, or as a Windows executable that writes CR LF), and how to show
where two transcripts part.
"""

import shlex
import subprocess
import tempfile

# Generous: every case finishes in milliseconds natively; emulators and
# Wine start slowly.
TIMEOUT_SECONDS = 120


def command(program, emulator):
    return (shlex.split(emulator) if emulator else []) + [program]


def run_program(program, data, emulator=None, windows=False, from_file=False, timeout=TIMEOUT_SECONDS):
    """Feeds `data` through a pipe; returns (stdout with LF line ends, status).

    from_file: standard input is a regular file holding `data` instead, so
    that one read returns a whole input block (a pipe hands out what the
    writer has written so far).

    For a Windows program every LF must come as CR LF (text mode); a bare
    LF or a CR without LF is reported as a failure of its own.
    """
    if from_file:
        with tempfile.TemporaryFile() as source:
            source.write(data)
            source.seek(0)
            done = subprocess.run(command(program, emulator), stdin=source, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, timeout=timeout, check=False)
    else:
        done = subprocess.run(command(program, emulator), input=data, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=timeout, check=False)
    out = done.stdout
    if windows:
        bare = out.replace(b"\r\n", b"")
        if b"\n" in bare or b"\r" in bare:
            raise AssertionError("Windows output has a line end that is not CR LF: %r" % out[:200])
        out = out.replace(b"\r\n", b"\n")
    return out, done.returncode


def describe_difference(expected, actual, context=80):
    """Where two byte strings part, shown as GBK text around that point."""
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    start = max(0, at - context)

    def show(data):
        return data[start:at + context].decode("gbk", errors="backslashreplace")
    return ("first difference at byte %d (expected %d bytes, got %d)\n"
            "--- expected from byte %d:\n%s\n--- actual from byte %d:\n%s"
            % (at, len(expected), len(actual), start, show(expected), start, show(actual)))


def run_problems(expected, actual, status):
    """What is wrong with a run that should have written `expected` and ended
    with status 0: a list of descriptions, empty when nothing is."""
    problems = []
    if actual != expected:
        problems.append(describe_difference(expected, actual))
    if status != 0:
        problems.append("exit status %d, expected 0" % status)
    return problems
