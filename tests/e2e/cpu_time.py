"""The processor time a running process has used, for checks that a wait
costs nothing (Linux: /proc/PID/stat)."""

import os

# A wait that polls without blocking burns a whole core: about 1 s of
# processor time a second even on a loaded machine it gets a good part of
# one. A process that really sleeps uses a few clock ticks at most.
IDLE_LIMIT_SECONDS = 0.1


def cpu_seconds(pid):
    """User plus system time of process `pid` so far, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        # The command name in parentheses may hold blanks: count the fields
        # after its closing parenthesis (utime and stime are fields 14, 15).
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def assert_idle_while(pid, what, wait):
    """Runs wait() (which sleeps while the program waits) and fails if the
    program used more than IDLE_LIMIT_SECONDS of processor time meanwhile."""
    before = cpu_seconds(pid)
    wait()
    used = cpu_seconds(pid) - before
    assert used <= IDLE_LIMIT_SECONDS, \
        "%s: the program used %.2f s of processor time while it should sleep" % (what, used)
    return used
