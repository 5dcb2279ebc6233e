"""The native program as a person at a console sees it, the oracle for the
page's tests: fed some bytes and left waiting for more, what has it written
by then? And from that, the screen of a GBK console typed into, and the
answers of many trades in one run.

Linux on x86-64 only: the program counts as waiting once it sits in read()
on standard input (system call 0 on fd 0, from /proc/PID/syscall) with its
input pipe empty and everything it wrote read from its output pipe, three
times in a row.
"""

import fcntl
import os
import select
import struct
import subprocess
import termios
import time

WAIT_SECONDS = 20
READ_ON_STANDARD_INPUT = ("0", "0x0")


def _pending(fd):
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


def _in_read_on_standard_input(pid):
    try:
        with open("/proc/%d/syscall" % pid) as source:
            fields = source.read().split()
    except OSError:
        return False
    return tuple(fields[:2]) == READ_ON_STANDARD_INPUT


def output_when_waiting(program, data):
    """What `program` has written when it waits for input after `data`."""
    process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    try:
        out_fd = process.stdout.fileno()
        in_fd = process.stdin.fileno()
        os.set_blocking(in_fd, False)
        output = bytearray()
        left = memoryview(data)
        settled = 0
        deadline = time.monotonic() + WAIT_SECONDS
        while settled < 3:
            if time.monotonic() > deadline:
                raise AssertionError("the native program did not come to wait for input")
            if left:
                try:
                    left = left[os.write(in_fd, left):]
                except BlockingIOError:
                    pass
            readable = select.select([out_fd], [], [], 0.002)[0]
            if readable:
                chunk = os.read(out_fd, 1 << 16)
                if not chunk:
                    raise AssertionError("the native program ended while input was expected")
                output += chunk
                settled = 0
                continue
            if process.poll() is not None:
                raise AssertionError("the native program ended with status %d" % process.returncode)
            waiting = (not left and _pending(in_fd) == 0 and _pending(out_fd) == 0
                       and _in_read_on_standard_input(process.pid))
            settled = settled + 1 if waiting else 0
        return bytes(output)
    finally:
        process.kill()
        process.wait()
        process.stdin.close()
        process.stdout.close()


def output_at_end(program, data):
    """(output, status) of `program` on `data` followed by the end of input."""
    done = subprocess.run([program], input=data, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=120, check=False)
    return done.stdout, done.returncode


# ---- What the page must show ------------------------------------------------------

def gbk(text):
    """What a GBK console sends for `text` (no line end)."""
    return text.encode("gbk", errors="replace")


class Native:
    """The native program, the oracle for the page: the screen of a GBK
    console typed into, and the answers of many passes in one run."""

    def __init__(self, program):
        self.program = program
        self.prompt = output_when_waiting(program, b"")
        self.banner = output_when_waiting(program, b"1\n")[len(self.prompt):]
        self.first_prompt = self.prompt.decode("gbk")

    def screen(self, lines, last=None):
        """(the screen of a GBK console after `lines` typed with Enter, then,
        if `last` is given, that text and the end of input; the exit status
        then, else None): the output when the program waits after each line,
        each line echoed before what it brought."""
        sent = b""
        shown = len(self.prompt)
        text = self.first_prompt
        for line in lines:
            sent += gbk(line) + b"\n"
            output = output_when_waiting(self.program, sent)
            text += gbk(line).decode("gbk") + "\n" + output[shown:].decode("gbk")
            shown = len(output)
        status = None
        if last is not None:
            sent += gbk(last)
            output, status = output_at_end(self.program, sent)
            text += gbk(last).decode("gbk") + output[shown:].decode("gbk")
        return text, status

    def passes(self, inputs):
        """What each pass wrote after its banner for `inputs`, a list of
        (market, trade line) typed one after another, as text; None for a
        run whose output is not one whole pass each. The lines go as GBK,
        as the page sends them; form_rules.test.mjs's nativePasses is this
        under node --test, where no Python runs."""
        data = b"".join(market.encode() + b"\n" + gbk(line) + b"\n" for market, line in inputs)
        output, _ = output_at_end(self.program, data)
        parts = output.split(self.prompt)
        if len(parts) != len(inputs) + 2 or parts[0] or parts[-1]:
            return None
        if not all(part.startswith(self.banner) for part in parts[1:-1]):
            return None
        return [part[len(self.banner):].decode("gbk") for part in parts[1:-1]]

    def answers(self, trades):
        """The three lines for each (market, buy, sell, shares)."""
        if not trades:
            return []
        found = self.passes([(market, "%s,%s,%s" % (buy, sell, shares)) for market, buy, sell, shares in trades])
        if found is None:
            raise AssertionError("the native program did not answer every trade in one pass")
        return found
