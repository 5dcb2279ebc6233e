"""The native program as a person at a console sees it: fed some bytes and
left waiting for more, what has it written by then?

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
