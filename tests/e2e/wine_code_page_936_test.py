#!/usr/bin/env python3
"""The Windows program on the console of a Chinese Windows: Wine's console
at code page 936, as the README tells Windows users to set it ("chcp 936",
then "tradecalc" in cmd.exe), shown in a UTF-8 terminal (tmux, a real
terminal emulator, whose screen is read back as a person sees it).

The README's example session is typed into it one answer at a time, when
the screen asks for it, and the screen from the first prompt on must be the
README's session line for line, the Chinese texts included: Wine's console
turns the program's GBK bytes into characters by code page 936, so a text
that is not GBK, or a code page the program set itself, shows as something
else.

Then Ctrl-Z and Enter at the prompt, the end of input on a Windows console.
Wine's console delivers what it delivers, and the program must take it as
the end of input or not at all: either the program ends with status 0, its
screen unchanged, or (Wine 8, which drops the Ctrl-Z and passes on only the
line end) it goes on waiting at the same prompt, writing nothing, and still
answers the next market. A Ctrl-Z that reached the program as an ordinary
byte would be junk at the prompt: the banner of the market before would
follow at once.

    wine_code_page_936_test.py --wine PATH --program tradecalc.exe
"""

import argparse
import os
import shlex
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "docs"))
from doc_commands import PROMPT, example_session, typed_keys  # noqa: E402

WAIT_SECONDS = 120  # Wine's first start of a console can take long, emulated longer
QUIET_SECONDS = 3
ROWS, COLUMNS = 60, 100  # room for the whole session without scrolling


class Tmux:
    """One command in a detached tmux session on a private server."""

    def __init__(self, command, directory):
        self.server = ["tmux", "-u", "-f", "/dev/null", "-L", "tradecalc-cp936-%d" % os.getpid()]
        environment = dict(os.environ, LANG="C.UTF-8", TERM="xterm")
        environment.pop("LC_ALL", None)
        environment.pop("TMUX", None)
        # The pane stays after the command ends, so that its status is read.
        subprocess.run(self.server + ["start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";",
                                      "new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS),
                                      "-c", directory, command],
                       env=environment, check=True)

    def screen(self):
        """The pane's lines as they stand, trailing blanks dropped."""
        shown = subprocess.run(self.server + ["capture-pane", "-p", "-t", "0"], stdout=subprocess.PIPE,
                               check=True).stdout.decode("utf-8", "replace")
        return [line.rstrip() for line in shown.rstrip("\n").split("\n")]

    def ended(self):
        """The command's exit status once it has ended, else None."""
        shown = subprocess.run(self.server + ["display-message", "-p", "-t", "0",
                                              "#{pane_dead} #{pane_dead_status}"],
                               stdout=subprocess.PIPE, check=True).stdout.decode().split()
        return int(shown[1]) if shown and shown[0] == "1" else None

    def keys(self, *keys):
        subprocess.run(self.server + ["send-keys", "-t", "0"] + list(keys), check=True)

    def wait_for(self, what, done, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while not done(self.screen()):
            if time.monotonic() > deadline:
                raise AssertionError("waited for %s; the screen:\n%s" % (what, "\n".join(self.screen())))
            time.sleep(0.2)

    def assert_quiet(self, what):
        """The screen stays as it is and the command goes on: it waits."""
        before = self.screen()
        time.sleep(QUIET_SECONDS)
        after = self.screen()
        assert after == before, "%s: the screen changed from\n%s\nto\n%s" % (
            what, "\n".join(before), "\n".join(after))
        assert self.ended() is None, "%s: the program ended" % what

    def close(self):
        subprocess.run(self.server + ["kill-server"], stderr=subprocess.DEVNULL, check=False)


def from_first_prompt(screen):
    """The screen's lines from the first prompt on, the empty ones at its end dropped."""
    starts = [i for i, line in enumerate(screen) if line.startswith(PROMPT.rstrip())]
    assert starts, "no prompt on the screen:\n%s" % "\n".join(screen)
    lines = screen[starts[0]:]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--program", required=True)
    args = parser.parse_args()

    session = example_session()
    prompt = PROMPT.rstrip()
    directory, name = os.path.split(os.path.abspath(args.program))
    # As a user types it in cmd.exe, in the program's folder.
    command = "%s cmd /c %s" % (shlex.quote(args.wine), shlex.quote("chcp 936 & " + name))
    console = Tmux(command, directory)
    try:
        console.wait_for("the first prompt", lambda s: any(line.startswith(prompt) for line in s))
        assert from_first_prompt(console.screen()) == [prompt], "more than the prompt:\n%s" % (
            "\n".join(console.screen()))
        console.assert_quiet("at the first prompt")
        shown = 1  # the session's lines the screen must show by now
        for answer in typed_keys(session):
            console.keys("-l", answer)
            console.keys("Enter")
            # A market brings the banner's five lines; a trade line its
            # three results and the prompt, each after the answer's own line.
            shown += 5
            console.wait_for("the screen after %r" % answer,
                             lambda s: len(from_first_prompt(s)) >= shown)
            console.assert_quiet("after %r" % answer)
            expected = session[:shown]
            if expected[-1].startswith(prompt):  # the prompt, its answer not typed yet
                expected[-1] = prompt
            got = from_first_prompt(console.screen())
            assert got == expected, "after %r the screen shows:\n%s\nthe README's session:\n%s" % (
                answer, "\n".join(got), "\n".join(expected))
        print("code page 936: the README's example session, %d lines, as the README shows it" % len(session))

        before = from_first_prompt(console.screen())
        console.keys("C-z")
        console.keys("Enter")
        deadline = time.monotonic() + QUIET_SECONDS
        while console.ended() is None and time.monotonic() < deadline:
            time.sleep(0.2)
        status = console.ended()
        if status is not None:
            assert status == 0, "status %d after Ctrl-Z and Enter" % status
            assert from_first_prompt(console.screen())[:len(before)] == before, "Ctrl-Z wrote on the screen"
            print("Ctrl-Z and Enter: the end of input, status 0")
        else:
            after = from_first_prompt(console.screen())
            assert after == before, "Ctrl-Z and Enter wrote on the screen (a Ctrl-Z read as junk " \
                "brings the banner or the prompt again):\n%s" % "\n".join(after)
            console.keys("-l", "2")
            console.keys("Enter")
            console.wait_for("the banner after Ctrl-Z, Enter and 2",
                             lambda s: sum(line.startswith("=" * 36) for line in s) == 6)
            print("Ctrl-Z and Enter: Wine's console passes on the line end alone; the program waits on")
    finally:
        console.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
