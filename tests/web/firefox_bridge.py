"""Firefox ESR, headless, through firefox_driver.mjs (puppeteer-core over
WebDriver BiDi), spoken to as JSON lines over its standard input and
output."""

import json
import os
import subprocess

from driver import VIOLATIONS_PROBE, Browser, EngineMissing
from probes import HERE

FIREFOX = "/usr/bin/firefox-esr"


class Firefox(Browser):
    name = "firefox"
    abilities = frozenset({"preload", "pointer"})
    # Keys pressed over BiDi reach a focused button (keydown, keypress and
    # keyup, trusted) but Firefox 153 does not click it: not even a plain
    # button on an empty page, headless or under Xvfb. A person's Enter does.
    keys_activate_buttons = False

    def __init__(self, width=900, height=1000):
        if not os.path.exists(FIREFOX):
            raise EngineMissing("no %s: install Debian's firefox-esr" % FIREFOX)
        if not (HERE / "node_modules" / "puppeteer-core").is_dir():
            raise EngineMissing("no puppeteer-core: run `npm ci --prefix tests/web`")
        super().__init__()
        environment = dict(os.environ, PUPPETEER_SKIP_DOWNLOAD="1")
        self.process = subprocess.Popen(
            ["node", str(HERE / "firefox_driver.mjs"), "--firefox", FIREFOX,
             "--width", str(width), "--height", str(height)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=environment, text=True, encoding="utf-8")
        first = self.process.stdout.readline()
        if not first:
            raise AssertionError("firefox_driver.mjs did not start Firefox")
        self.browser_version = json.loads(first)["version"]
        self.next_id = 0
        self.requests_seen, self.errors_seen = [], []
        self.preload(VIOLATIONS_PROBE)

    def preload(self, source):
        return self.call("preload", source=source)

    def unpreload(self, handle):
        self.call("unpreload", identifier=handle)

    def call(self, op, **arguments):
        self.next_id += 1
        self.process.stdin.write(json.dumps(dict(arguments, id=self.next_id, op=op)) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise AssertionError("firefox_driver.mjs ended (%s)" % op)
        answer = json.loads(answer)
        if "error" in answer:
            raise AssertionError("Firefox, %s: %s" % (op, answer["error"]))
        return answer["value"]

    def version(self):
        return "Firefox " + self.browser_version.split("/")[-1]

    def _open(self, url):
        self.call("open", url=url)

    def script(self, body, *args):
        return self.call("script", body=body, args=list(args))

    def keys(self, keys):
        self.call("keys", keys=keys)

    def click(self, selector):
        self.call("click", selector=selector)

    def click_at(self, x, y, clicks=1):
        self.call("clickAt", x=round(x), y=round(y), clicks=clicks)

    def drag(self, start, end):
        self.call("drag", start=[round(start[0]), round(start[1])], end=[round(end[0]), round(end[1])])

    def wheel(self, delta_y):
        self.call("wheel", deltaY=round(delta_y))

    def _ask_viewport(self, width, height):
        self.call("size", width=width, height=height)

    def radios_in_groups(self, name):
        return self.call("radiosInGroups", name=name)

    def _observed(self):
        found = self.call("observed")
        self.requests_seen += found["requests"]
        self.errors_seen += found["errors"]

    def engine_requests(self):
        self._observed()
        requests, self.requests_seen = self.requests_seen, []
        return requests

    def errors(self):
        self._observed()
        errors, self.errors_seen = self.errors_seen, []
        return errors

    def quit(self):
        try:
            self.process.stdin.write(json.dumps({"op": "quit"}) + "\n")
            self.process.stdin.close()
            self.process.wait(timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
