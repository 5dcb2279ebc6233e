#!/usr/bin/python3
"""How fast the page answers, beside the native program, in one run with the
machine's load stated: figures to read against the targets, nothing here
fails on a time.

  - per pass at 2,000 passes: the native program, and the page's runner
    under Node (web/'s own code, as the page tests load it); each the median
    run on 2,000 passes less the median run on none, divided by 2,000, with
    the host calls a pass the page's runner makes. The page's runner twice:
    the passes sent to a program started before and waiting, as the page
    sends lines, and a run from the program's start to the end of input;
  - in headless Chromium, at CPU throttling 1x and 4x
    (Emulation.setCPUThrottlingRate): the first prompt painted after the
    page's script starts; a 2,000-line paste on screen (its last line and
    the answer to it, where the person looks; and all of it, the transcript
    no longer busy); Enter to its answer
    painted after 1,000 and after 10,000 passes; a key in the form's buy
    price to its three answer lines painted and to its break-even price
    painted (median and worst of the keys, each a buy price not asked before);
  - beside the Enters' times, what the page tests count of them
    (tests/web/test_page_frames.py, with its probe): the frame each answer is
    in after its key, and the nodes it adds and removes, after 1,000 and
    10,000 passes.

"Painted" is the first task after the frame that holds the change: a
requestAnimationFrame callback once the page shows it, then a task posted
from there at Chromium's highest priority (scheduler.postTask, user-blocking),
which runs once that frame has been drawn, before the tasks the page had
queued (the form's break-even search pauses in such tasks). The paste, the Enter
and the key are dispatched by a script in the page, timed from just before
they are dispatched, so that WebDriver's own delays are not in the figures.

Runs with Debian's /usr/bin/python3 (python3-selenium), chromium,
chromium-driver and node, on a native build and a wasm build:

    bench/page_speed.py --program build-dev/tradecalc --module build-wasm/web/tradecalc-page.wasm
                        --page build-wasm/web/tradecalc.html [--quick]

--quick takes fewer samples (for CI's benchmark step, a few dozen seconds).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from compare import generate_realistic  # noqa: E402
from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

PASSES = 2000
SEED = 1
WAIT_SECONDS = 120
# The count of an Enter's frames and nodes that the page tests make.
with open(os.path.join(HERE, "..", "tests", "web", "probes", "enter_frames.js"), encoding="utf-8") as probe:
    ENTER_FRAMES_PROBE = probe.read()

# The targets (Chromium, a quiet machine), in the units printed: at CPU 4x,
# but the paste's (at 1x) and the Node figure's.
TARGETS = {
    "per pass, µs": 1.0,
    "first prompt painted": 150.0,
    "2,000-line paste on screen": 100.0,
    "Enter after 1,000 passes": 16.7,
    "Enter after 10,000 passes": 16.7,
    "form key to answers, median": 16.7,
    "form key to answers, worst": 33.0,
    "form key to break-even, median": 50.0,
}


def load():
    with open("/proc/loadavg") as source:
        fields = source.read().split()
    return "load average %s %s %s on %d processors" % (fields[0], fields[1], fields[2], os.cpu_count())


def median_seconds(run, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def native_per_pass_us(program, passes_path, repeats):
    def run(path):
        with open(path, "rb") as source:
            subprocess.run([program], stdin=source, stdout=subprocess.DEVNULL, check=True)
    whole = median_seconds(lambda: run(passes_path), repeats)
    empty = median_seconds(lambda: run(os.devnull), repeats)
    return (whole - empty) / PASSES * 1e6


def node_runner(module, passes_path, repeats):
    done = subprocess.run(["node", os.path.join(HERE, "page_runner_speed.js"), module, passes_path, str(repeats)],
                          stdout=subprocess.PIPE, check=True, timeout=WAIT_SECONDS)
    figures = json.loads(done.stdout)
    for name in ("sent", "fresh"):
        figures[name + "_us"] = (figures[name] - figures[name + "None"]) / figures["passes"] * 1e3
    return figures


# ---- In Chromium ------------------------------------------------------------------

def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    arguments = ["--headless=new", "--disable-dev-shm-usage", "--disable-gpu", "--window-size=1000,800"]
    if os.geteuid() == 0:
        arguments.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    for argument in arguments:
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(WAIT_SECONDS)
    return driver


# Before the page's own script: the time it starts (the moment its script
# element is in the document, just before it runs) and the time the first
# prompt is painted, kept in window.pageSpeed.
FIRST_PROMPT_PROBE = r"""
window.pageSpeed = {};
new MutationObserver((changes, observer) => {
  const scripts = document.getElementsByTagName('script');
  if (window.pageSpeed.scriptStart === undefined && scripts.length === 2) {
    window.pageSpeed.scriptStart = performance.now();
  }
  const transcript = document.getElementById('transcript');
  if (transcript !== null && transcript.textContent !== '') {
    observer.disconnect();
    requestAnimationFrame(() => {
      scheduler.postTask(() => { window.pageSpeed.promptPainted = performance.now(); }, {priority: 'user-blocking'});
    });
  }
}).observe(document, {childList: true, subtree: true, characterData: true});
"""

# Shared by the probes below: calls done(milliseconds since `start`) once
# `shown()` holds and the frame that shows it has been painted. A change the
# page makes in an animation frame callback (as it shows a run's output) is
# painted in that frame; one made in another task, in the next frame. The
# probe's own callback, first in each frame, tells them apart.
PAINTED = r"""
let inFrame = false;
let watching = true;
const watchFrames = () => requestAnimationFrame(() => {
  inFrame = true;
  scheduler.postTask(() => { inFrame = false; }, {priority: 'user-blocking'});
  if (watching) watchFrames();
});
watchFrames();
function whenPainted(start, shown, done) {
  const check = () => {
    if (!shown()) return false;
    const painted = () => scheduler.postTask(() => {
      watching = false;
      done(performance.now() - start);
    }, {priority: 'user-blocking'});
    if (inFrame) painted();
    else requestAnimationFrame(painted);
    return true;
  };
  if (check()) return;
  const observer = new MutationObserver(() => { if (check()) observer.disconnect(); });
  observer.observe(document.body, {childList: true, subtree: true, characterData: true, attributes: true});
}
"""

# Pastes arguments[0] (whole lines) into the console's line; done([ms to
# its last line and the answer to it painted, ms to all of it painted: the
# transcript no longer busy]).
PASTE_PROBE = PAINTED + r"""
const [text, done] = arguments;
const line = document.getElementById('line');
const transcript = document.getElementById('transcript');
const data = new DataTransfer();
data.setData('text/plain', text);
const lastEcho = text.trimEnd().split('\n').pop() + '\n';
const echoes = transcript.getElementsByClassName('echo');
const painted = [null, null];
const both = (which) => (ms) => {
  painted[which] = ms;
  if (painted.every((time) => time !== null)) done(painted);
};
const start = performance.now();
line.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
whenPainted(start, () => {
  const echo = echoes[echoes.length - 1];
  return echo !== undefined && echo.textContent === lastEcho && echo.nextSibling !== null;
}, both(0));
whenPainted(start, () => transcript.getAttribute('aria-busy') === 'false', both(1));
"""

# Types arguments[0] on the console's line and sends it with Enter.
ENTER_PROBE = PAINTED + r"""
const [text, done] = arguments;
const line = document.getElementById('line');
const transcript = document.getElementById('transcript');
line.value = text;
const start = performance.now();
line.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
whenPainted(start, () => transcript.getAttribute('aria-busy') === 'false', done);
"""

# The buy price becomes arguments[0], as a key typed at its end does;
# done([ms to the answer lines painted, ms to the break-even price painted]).
FORM_KEY_PROBE = PAINTED + r"""
const [value, done] = arguments;
const buy = document.getElementById('buy');
const result = document.getElementById('result');
const breakEven = document.getElementById('break-even');
result.textContent = '';
breakEven.textContent = '';
buy.value = value;
const start = performance.now();
buy.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText', data: value.slice(-1)}));
const painted = [null, null];
const both = (which) => (ms) => {
  painted[which] = ms;
  if (painted.every((time) => time !== null)) done(painted);
};
whenPainted(start, () => result.textContent !== '', both(0));
whenPainted(start, () => breakEven.textContent !== '', both(1));
"""


def open_page(driver, url):
    driver.get(url)
    WebDriverWait(driver, WAIT_SECONDS).until(
        lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))


def passes_text(passes):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "passes.txt")
        generate_realistic(path, passes, SEED)
        with open(path) as source:
            return source.read()


def browser_figures(driver, url, rate, samples, counts):
    """The times at CPU `rate`; into `counts`, per length of dialogue, each
    Enter's [frame of its answer, nodes added, nodes removed]."""
    driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": rate})
    figures = {}

    prompts = []
    for _ in range(samples):
        open_page(driver, url)
        WebDriverWait(driver, WAIT_SECONDS).until(
            lambda d: d.execute_script("return window.pageSpeed.promptPainted !== undefined"))
        times = driver.execute_script("return window.pageSpeed")
        prompts.append(times["promptPainted"] - times["scriptStart"])
    figures["first prompt painted"] = statistics.median(prompts)

    paste = passes_text(PASSES // 2)  # 2,000 lines
    pastes = []
    for _ in range(samples):
        open_page(driver, url)
        pastes.append(driver.execute_async_script(PASTE_PROBE, paste))
    figures["2,000-line paste on screen"] = statistics.median(last for last, _ in pastes)
    figures["  ... all of it laid out"] = statistics.median(whole for _, whole in pastes)

    for passes in (1000, 10000):
        open_page(driver, url)
        driver.execute_async_script(PASTE_PROBE, passes_text(passes))
        times = []
        for _ in range(samples):
            for text in ("2", "7.04,7.25,1000"):
                times.append(driver.execute_async_script(ENTER_PROBE, text))
        figures["Enter after {:,} passes".format(passes)] = statistics.median(times)
        counts[passes] = [driver.execute_script(ENTER_FRAMES_PROBE, text) for text in ("2", "7.04,7.25,1000")]

    driver.get(url + "#form")
    WebDriverWait(driver, WAIT_SECONDS).until(
        lambda d: d.execute_script("return document.getElementById('break-even').textContent !== ''"))
    answers, break_evens = [], []
    for key in range(4 * samples):
        # A buy price not asked before: none of its break-even is cached.
        value = "7.%02d%d" % (key // 10, key % 10 + 1)
        answer, break_even = driver.execute_async_script(FORM_KEY_PROBE, value)
        answers.append(answer)
        break_evens.append(break_even)
    figures["form key to answers, median"] = statistics.median(answers)
    figures["form key to answers, worst"] = max(answers)
    figures["form key to break-even, median"] = statistics.median(break_evens)
    figures["form key to break-even, worst"] = max(break_evens)
    driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="a native build's tradecalc")
    parser.add_argument("--module", required=True,
                        help="a wasm build's web/tradecalc-page.wasm (the page's resumable copy)")
    parser.add_argument("--page", required=True, help="a wasm build's web/tradecalc.html")
    parser.add_argument("--quick", action="store_true", help="fewer samples, for CI")
    args = parser.parse_args()
    repeats, samples = (5, 2) if args.quick else (21, 5)

    print("Before: " + load())
    with tempfile.TemporaryDirectory() as work:
        passes_path = os.path.join(work, "passes.txt")
        generate_realistic(passes_path, PASSES, SEED)
        native = native_per_pass_us(args.program, passes_path, repeats)
        node = node_runner(args.module, passes_path, repeats)
    calls = node["calls"]["calls"]
    print("Per pass at {:,} passes (a run less a run on no input): native {:.3f} µs; the page's runner "
          "under Node {:.3f} µs sent to the program waiting, as the page sends lines (target {} µs), {:.0f}x "
          "native; {:.3f} µs in a run from the program's start".format(
              PASSES, native, node["sent_us"], TARGETS["per pass, µs"], node["sent_us"] / native, node["fresh_us"]))
    print("  the page's runner: {} instantiation(s) a run; host calls a pass: {:.2f} ({})".format(
        node["calls"]["instantiations"], sum(calls.values()) / PASSES,
        ", ".join("%s %.2f" % (name, count / PASSES) for name, count in sorted(calls.items()))))

    driver = start_browser()
    try:
        url = "file://" + os.path.abspath(args.page)
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FIRST_PROMPT_PROBE})
        counts = {1: {}, 4: {}}
        columns = [(rate, browser_figures(driver, url, rate, samples, counts[rate])) for rate in (1, 4)]
    finally:
        driver.quit()
    print("In Chromium, ms (median unless worst; the targets are for CPU 4x, the paste's for 1x):")
    print("  %-34s %9s %9s %9s" % ("", "CPU 1x", "CPU 4x", "target"))
    for name in columns[0][1]:
        target = TARGETS.get(name)
        print("  %-34s %9.1f %9.1f %9s" % (name, columns[0][1][name], columns[1][1][name],
                                          "" if target is None else "≤ %g" % target))
    print("Counted beside them (the page tests' own, tests/web/test_page_frames.py), each Enter of a pass: "
          "[the frame its answer is in, nodes added, nodes removed]:")
    for passes in (1000, 10000):
        print("  %-34s %s" % ("Enter after {:,} passes".format(passes),
                              "   ".join("CPU %dx %s" % (rate, counts[rate][passes]) for rate in (1, 4))))
    print("After: " + load())
    return 0


if __name__ == "__main__":
    sys.exit(main())
