#!/usr/bin/env python3
"""Every command that the documents (README.md, CONTRIBUTING.md and the
guides beside what they describe) give a reader to copy, run as written.

The documents are every Markdown file of the sources (outside the build
folders, out/ and node_modules/), so a new guide is covered as soon as it
exists. A command is a line of an indented block (four spaces, after a blank
line, outside a list); a line ending in "\\" goes on in the next. COMMANDS below
says how CI runs each one: this script runs it from the top of the sources
(in a shell, or in a pseudo-terminal where a person would type to it), or
.ci/run runs it itself. The example session, the one block that is not a
command, is the screen the README's run command must show. A block the table
does not know fails, and so does a command of the table that the documents
or .ci/run no longer hold, so nothing in the documents escapes.

    doc_commands.py            run every command this script runs
    doc_commands.py --list     only match the documents, the table and .ci/run
    doc_commands.py --only T   run only the commands that hold the text T
"""

import argparse
import os
import re
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
from pty_test import Terminal  # noqa: E402

# Folders of the source tree that hold no documents of ours: what builds,
# packages and npm write, and git's own.
NOT_DOCUMENTS = re.compile(r"^(build[^/]*|out|node_modules|\.git)$")
PROMPT = "上海股票输入1，深圳股票输入2: "
# The worked example: the amounts on Shanghai of 7.04,7.25,1000.
WORKED_FIGURES = ("7072.679961", "7216.375000", "143.695039")
# A UTF-8 locale every Debian system has (libc-bin), with no locales package.
UTF8_ENVIRONMENT = {"LANG": "C.UTF-8", "TERM": "xterm"}


def indented_blocks(text):
    """The indented code blocks of a Markdown text, each as its lines with
    the indentation taken off."""
    blocks, block, in_list, previous_blank = [], None, False, True
    for line in text.splitlines():
        if block is not None:
            if line.startswith("    ") or not line.strip():
                block.append(line[4:])
                continue
            blocks.append(block)
            block = None
        if line.startswith(("- ", "* ", "| ")) or re.match(r"\d+\. ", line):
            in_list = True
        elif not line.strip():
            previous_blank = True
            continue
        elif not line.startswith(" "):
            in_list = False
        if line.startswith("    ") and previous_blank and not in_list:
            block = [line[4:]]
        previous_blank = False
    if block is not None:
        blocks.append(block)
    return [b[:max(i for i, l in enumerate(b) if l.strip()) + 1] for b in blocks]


def commands_of(block):
    """A block's commands: its lines, with "\\" continuations joined."""
    commands, pending = [], ""
    for line in block:
        if line.endswith("\\"):
            pending += line[:-1]
        else:
            commands.append(pending + line)
            pending = ""
    return commands


def documents():
    """Every Markdown file of the sources, as paths from their top, in order."""
    found = []
    for folder, subfolders, files in os.walk(SOURCE):
        subfolders[:] = sorted(d for d in subfolders if not NOT_DOCUMENTS.match(d))
        found += [os.path.relpath(os.path.join(folder, f), SOURCE) for f in sorted(files) if f.endswith(".md")]
    return found


def example_session():
    """The README's example session, as the lines of a screen."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        for block in indented_blocks(f.read()):
            if block[0].startswith(PROMPT):
                return block
    raise AssertionError("README.md has no example session")


def run_shell(command, stdout_has=(), stderr_empty=False, timeout=1800):
    """Runs a command line with bash, as a user's shell would, without
    standard input; it must succeed."""
    result = subprocess.run(["bash", "-c", command], cwd=SOURCE, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    out = result.stdout.decode("utf-8", "replace")
    err = result.stderr.decode("utf-8", "replace")
    if result.returncode != 0:
        raise AssertionError("status %d\n%s%s" % (result.returncode, out[-3000:], err[-3000:]))
    for text in stdout_has:
        assert text in out, "no %r in its output:\n%s" % (text, out[-3000:])
    if stderr_empty:
        assert not err, "standard error is not empty:\n%s" % err
    return out


def typed_session(command):
    """Runs the README's run command in a pseudo-terminal in a UTF-8 locale
    and types the example session into it as a person would, one answer when
    the screen asks for it. Checks, as the screen shows them in UTF-8: the
    prompt stands while it waits, "1" brings the banner, the trade line the
    worked figures; the screen after the command's build output is the
    README's example session; Ctrl-D ends it with status 0."""
    session = example_session()
    environment = dict(os.environ, **UTF8_ENVIRONMENT)
    environment.pop("LC_ALL", None)
    environment.pop("LC_CTYPE", None)
    terminal = Terminal(["bash", "-c", command], env=environment, log=subprocess.STDOUT,
                        wait_seconds=600, visible=lambda screen: screen.decode("utf-8", "replace"))
    try:
        terminal.wait_for("the first prompt", lambda screen: screen.endswith(PROMPT))
        start = terminal.visible(terminal.screen).rindex(PROMPT)
        terminal.wait_seconds = 10
        terminal.assert_waiting()
        banner = "".join(line + "\r\n" for line in session[1:6])
        for number, answer in enumerate(typed_keys(session)):
            terminal.type(answer.encode("utf-8") + b"\r")  # Enter sends CR
            if number % 2 == 0:  # a market: its banner, then it waits for the trade line
                terminal.wait_for("the banner after %r" % answer, lambda screen: screen.endswith(
                    answer + "\r\n" + banner) and screen.count(banner) == number // 2 + 1)
            else:  # a trade line: three results and the prompt again
                terminal.wait_for("the results of %r" % answer, lambda screen: screen.endswith(PROMPT)
                                  and screen.count(PROMPT) == number // 2 + 2)
                if number == 1:
                    tail = terminal.visible(terminal.screen)[-200:]
                    for figure in WORKED_FIGURES:
                        assert figure in tail, "no worked figure %s after %r:\n%s" % (figure, answer, tail)
            terminal.assert_waiting()
        terminal.type(b"\x04")  # Ctrl-D on an empty line: the end of input
        # luit ends when the program does, with status 0 whatever the
        # program's (both Debian 12 luits do): the program's own status at
        # Ctrl-D is e2e.pty's to check; here, that the command line ends.
        status = terminal.child.wait(timeout=10)
        assert status == 0, "status %d after Ctrl-D" % status
        screen = terminal.visible(terminal.screen)[start:].replace("\r\n", "\n")
        shown = [line.rstrip() for line in screen.rstrip().split("\n")]
        assert shown == session, "the screen:\n%s\nthe README's session:\n%s" % (
            "\n".join(shown), "\n".join(session))
    finally:
        terminal.close()


def typed_keys(session):
    """What the user types in the example session: the answer after each
    prompt, and the line after each banner."""
    keys = []
    for i, line in enumerate(session):
        if line.startswith(PROMPT.rstrip()) and line != PROMPT.rstrip():
            keys.append(line[len(PROMPT):])
        elif i > 0 and line.startswith("=") and session[i - 1].startswith("就是说"):
            keys.append(session[i + 1])
    assert len(keys) == 4, "the example session's answers: %r" % keys
    return keys


def nothing_to_do(command):
    """The install line, after .ci/run's installs: simulated first, it must
    find nothing to install and nothing to remove (.ci/run installs what the
    README says, and a removal is what the line must never do); then run as
    written."""
    simulated = run_shell(command.replace("apt-get ", "apt-get -s ", 1))
    assert re.search(r"^0 upgraded, 0 newly installed, 0 to remove", simulated, re.M), \
        "the line would change this machine:\n%s" % simulated
    run_shell(command)


def installed_then_removed(command):
    """The install command, then what it installed removed again (this runs
    on CI's machine as root)."""
    run_shell(command)
    manifest = os.path.join(SOURCE, "build-dev", "install_manifest.txt")
    with open(manifest) as f:
        files = f.read().split()
    assert "/usr/local/bin/tradecalc" in files, "installed: %r" % files
    for path in files:
        assert os.path.isfile(path), "%s was not installed" % path
    run_shell("/usr/local/bin/tradecalc </dev/null")
    for path in files:
        os.remove(path)
    # The folders the install made under share/doc/tradecalc, deepest first
    # (the README's pictures have one of their own), then that folder.
    made = {os.path.dirname(path) for path in files if "/doc/tradecalc" in path}
    for folder in sorted(made, key=len, reverse=True) + ["/usr/local/share/doc/tradecalc"]:
        if os.path.isdir(folder) and not os.listdir(folder):
            os.rmdir(folder)


def steps_listed(command):
    """.ci/run's list of steps: one line each, a name and what it does, and
    every step the script defines (a function step_NAME) on it, so that no
    step is written and left out of the run."""
    out = run_shell(command, stderr_empty=True)
    listed = [line.split()[0] for line in out.splitlines() if line.strip()]
    assert all(len(line.split()) > 1 for line in out.splitlines() if line.strip()), \
        "a step without its line:\n%s" % out
    with open(os.path.join(SOURCE, ".ci", "run")) as f:
        defined = re.findall(r"^step_(\w+)\(\)", f.read(), re.M)
    assert sorted(name.replace("-", "_") for name in listed) == sorted(defined), \
        "listed %r, defined %r" % (listed, defined)
    assert listed[0] == "install" and listed[-1] == "documents", "the order: %r" % listed


def one_step(command):
    """One step of .ci/run alone: that step's heading, after the install
    step's only where the installs are not yet done, and no other step's."""
    out = run_shell(command)
    name = command.split()[-1]
    headings = re.findall(r"^==== (\S+):", out, re.M)
    assert headings in ([name], ["install", name]), "the steps run: %r" % headings
    assert "==== all steps passed" in out, out[-3000:]


def maintainer_kept(command):
    """The maintainer's configuration: the cache keeps the name for the
    workflow's configure step, which sets none. The maintainer the build had
    before is put back after."""
    cache = os.path.join(SOURCE, "build-deb", "CMakeCache.txt")
    entry = re.compile(r"^TRADECALC_DEBIAN_MAINTAINER:STRING=(.*)$", re.M)
    before = None
    if os.path.exists(cache):
        with open(cache) as f:
            found = entry.search(f.read())
            before = found and found.group(1)
    run_shell(command)
    with open(cache) as f:
        found = entry.search(f.read())
    assert found and found.group(1) == "Name <address>", "the cache holds %r" % (found and found.group(0))
    if before:
        subprocess.run(["cmake", "--preset", "deb", "-DTRADECALC_DEBIAN_MAINTAINER=" + before], cwd=SOURCE,
                       stdout=subprocess.DEVNULL, check=True)


# The README's try of the site on this computer: the folder its command
# serves, and the address it then opens.
SITE_FOLDER = os.path.join(SOURCE, "build-wasm", "web", "site")
SITE_ADDRESS = "http://localhost:8000/"
SITE_PORT = 8000
# Browsers register a service worker only from a script served as JavaScript.
JAVASCRIPT_TYPES = ("text/javascript", "application/javascript")


def wait_until(what, condition, seconds=120):
    """Waits until condition() holds, looking again every few milliseconds;
    fails, naming what, after the given seconds."""
    deadline = time.monotonic() + seconds
    while not condition():
        assert time.monotonic() < deadline, "after %d s, still not: %s" % (seconds, what)
        time.sleep(0.05)


def port_taken(port):
    """Whether something on this computer takes connections at the port."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5):
            return True
    except OSError:
        return False


def site_files():
    """The site folder's files, by their paths from it with "/"."""
    found = []
    for folder, _, files in os.walk(SITE_FOLDER):
        found += [os.path.relpath(os.path.join(folder, f), SITE_FOLDER).replace(os.sep, "/") for f in files]
    return sorted(found)


def fetched(address):
    """The body and content type the address gives, asked directly (no
    proxy)."""
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    try:
        with opener.open(address, timeout=30) as response:
            return response.read(), response.headers.get_content_type()
    except urllib.error.HTTPError as error:
        raise AssertionError("%s: HTTP %d %s" % (address, error.code, error.reason)) from None


def served_site(command):
    """The README's server for the site, run as written in a session of its
    own, once the port is free (another run may hold it for a while). Once
    its port takes connections, the README's address gives the site's
    index.html as built (so it is this server that answers), every other
    file of the site its own bytes, and each script a JavaScript type. Then
    Ctrl-C, as the README says, stops it with status 0."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        assert "open `%s`" % SITE_ADDRESS in f.read(), "the README does not open %s" % SITE_ADDRESS
    assert os.path.isfile(os.path.join(SITE_FOLDER, "index.html")), "no site in %s" % SITE_FOLDER
    wait_until("port %d free" % SITE_PORT, lambda: not port_taken(SITE_PORT))
    server = subprocess.Popen(["bash", "-c", command], cwd=SOURCE, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        wait_until("the server taking connections at port %d" % SITE_PORT,
                   lambda: server.poll() is not None or port_taken(SITE_PORT))
        assert server.poll() is None, "the server ended with status %d:\n%s" % (
            server.returncode, server.stdout.read().decode("utf-8", "replace"))
        for name in site_files():
            body, kind = fetched(SITE_ADDRESS + ("" if name == "index.html" else name))
            with open(os.path.join(SITE_FOLDER, name), "rb") as f:
                assert body == f.read(), "%s%s is not the site's %s" % (
                    SITE_ADDRESS, "" if name == "index.html" else name, name)
            if name.endswith(".js"):
                assert kind in JAVASCRIPT_TYPES, "%s is served as %s" % (name, kind)
    finally:
        if server.poll() is None:
            os.killpg(server.pid, signal.SIGINT)
        output = server.communicate(timeout=30)[0].decode("utf-8", "replace")
    assert server.returncode == 0, "status %d after Ctrl-C:\n%s" % (server.returncode, output)


# How CI runs each command of the documents. "ci": .ci/run or the script of
# one of its steps runs it, as written or with --fresh (which only drops an
# earlier configuration).
RUN_COMMAND = "cmake --workflow --preset dev && luit -encoding GBK build-dev/tradecalc"
COMMANDS = {
    # README.md
    "apt-get satisfy 'cmake, g++, libgtest-dev, python3, xfonts-encodings, x11-utils | luit'":
        nothing_to_do,
    RUN_COMMAND: typed_session,
    "printf '1\\n7.04,7.25,1000\\n' | build-dev/tradecalc | iconv -f GBK -t UTF-8":
        lambda c: run_shell(c, ("上海股票输入1，深圳股票输入2: ",) + WORKED_FIGURES, stderr_empty=True),
    "sha256sum -c --ignore-missing SHA256SUMS": "ci",
    "python3 -m http.server --directory build-wasm/web/site --bind 127.0.0.1 8000": served_site,
    # CONTRIBUTING.md and the guides
    "cmake -S . -B build -DBUILD_TESTING=OFF && cmake --build build":
        lambda c: run_shell(c),
    "cmake --workflow --preset test": "ci",
    "cmake --build --preset dev --target grouping_search && build-dev/tests/grouping_search":
        lambda c: run_shell(c),
    "bash .ci/run": "ci itself",
    "bash .ci/run --list": steps_listed,
    "bash .ci/run plain-builds": one_step,
    "cmake --workflow --preset wasm": "ci",
    "printf '1\\n7.04,7.25,1000\\n' | node build-wasm/tradecalc-node.mjs | iconv -f GBK -t UTF-8":
        lambda c: run_shell(c, ("上海股票输入1，深圳股票输入2: ",) + WORKED_FIGURES, stderr_empty=True),
    "ctest --preset wasm -R 'web\\.(webkit|firefox)'": lambda c: run_shell(c),
    "/usr/bin/python3 -m pytest tests/web --engine=webkit --page=build-wasm/web/tradecalc.html "
    "--reference=build-dev/tradecalc": lambda c: run_shell(c, (" passed",)),
    # tests/web/README.md: its second block runs in tests/web, after its cd
    "ctest --preset wasm -R web                 # every entry, as CI runs them": lambda c: run_shell(c),
    "cd tests/web": lambda c: run_shell(c),
    "/usr/bin/python3 -m pytest --collect-only -q   # every check":
        lambda c: run_shell("cd tests/web && " + c, (" collected",)),
    "/usr/bin/python3 -m pytest --page=../../build-wasm/web/tradecalc.html     "
    "--reference=../../build-dev/tradecalc --engine=webkit -k test_typed":
        lambda c: run_shell("cd tests/web && " + c, (" passed",)),
    "cmake -S . -B build-bench -DTRADECALC_BENCHMARKS=ON && cmake --build build-bench --target bench_compare":
        lambda c: run_shell(c),
    "cmake --workflow --preset deb": "ci",
    'cmake --preset deb -DTRADECALC_DEBIAN_MAINTAINER="Name <address>"': maintainer_kept,
    "cmake -P cmake/package-windows.cmake": "ci",
    "cpack --preset site": "ci",
    "cmake --install build-dev --prefix /usr/local": installed_then_removed,
}


def documents_commands():
    """Every command of the documents, and the example session apart."""
    commands = []
    for name in documents():
        with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
            for block in indented_blocks(f.read()):
                if block[0].startswith(PROMPT):
                    continue
                commands += [(name, c) for c in commands_of(block)]
    return commands


def ci_scripts():
    """.ci/run and the scripts of its steps ("run bash SCRIPT")."""
    run = os.path.join(SOURCE, ".ci", "run")
    with open(run) as f:
        steps = re.findall(r"^\s*run bash (\S+)$", f.read(), re.M)
    return [run] + [os.path.join(SOURCE, step) for step in steps]


def check_table():
    """The documents' commands and the table match, and .ci/run runs what
    the table says it runs."""
    found = documents_commands()
    unknown = [(name, c) for name, c in found if c not in COMMANDS]
    assert not unknown, "commands CI does not run (add them to COMMANDS):\n%s" % "\n".join(
        "  %s: %s" % entry for entry in unknown)
    gone = set(COMMANDS) - {c for _, c in found}
    assert not gone, "COMMANDS holds commands no document gives: %r" % sorted(gone)
    ci_lines = set()
    for path in ci_scripts():
        with open(path) as f:
            ci_lines |= {line.strip() for line in f}
    for command, how in COMMANDS.items():
        if how == "ci":
            assert {"run " + command, "run " + command + " --fresh"} & ci_lines, \
                ".ci/run no longer runs %r as written" % command
    assert "bash .ci/run" in COMMANDS and RUN_COMMAND in COMMANDS
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="only match the documents and the table")
    parser.add_argument("--only", help="run only the commands holding this text")
    args = parser.parse_args()
    found = check_table()
    for name, command in found:
        how = COMMANDS[command]
        if isinstance(how, str):
            print("%-24s %s: %s" % (name, how, command))
        elif args.list or (args.only and args.only not in command):
            print("%-24s run here, not now: %s" % (name, command))
        else:
            started = time.monotonic()
            print("%-24s run here: %s" % (name, command), flush=True)
            how(command)
            print("%24s ok, %.0f s" % ("", time.monotonic() - started), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
