#!/usr/bin/env python3
"""The program's three texts against their Chinese spelling, converted by iconv.

The texts are written here in UTF-8 as a reader sees them and converted with
`iconv -f UTF-8 -t GBK`, a converter independent of both the program and
Python's codecs; the program's actual output for one Shanghai trade must be
exactly prompt, banner, results, prompt.

    texts_test.py --program PATH [--emulator "CMD ARGS"] [--windows]
"""

import argparse
import subprocess
import sys

from transcript import describe_difference, run_program

PROMPT = "上海股票输入1，深圳股票输入2: "
BANNER = ("====================================\n"
          "使用格式买入价格,卖出价格,买入股数.\n"
          "举例说明7.04,7.25,1000\n"
          "就是说7.04买入,7.25卖出,交易量是1000\n"
          "====================================\n")
RESULTS = "买入投入资金7072.679961\n卖出获得资金7216.375000\n利润是143.695039\n"

# The byte lengths the texts have in GBK (the results with their amounts).
LENGTHS = {"prompt": (PROMPT, 30), "banner": (BANNER, 170), "results": (RESULTS, 39 - 6 + 11 + 11 + 10)}


def iconv_gbk(text):
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", "GBK"], input=text.encode("utf-8"),
                          stdout=subprocess.PIPE, check=True).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--windows", action="store_true")
    args = parser.parse_args()

    failures = []
    for name, (text, length) in LENGTHS.items():
        if len(iconv_gbk(text)) != length:
            failures.append("%s: %d GBK bytes, expected %d" % (name, len(iconv_gbk(text)), length))

    expected = iconv_gbk(PROMPT + BANNER + RESULTS + PROMPT)
    actual, status = run_program(args.program, b"1\n7.04,7.25,1000\n", args.emulator, args.windows)
    if actual != expected:
        failures.append(describe_difference(expected, actual))
    if status != 0:
        failures.append("exit status %d, expected 0" % status)

    for failure in failures:
        print("FAIL", failure)
    print("texts: %s" % ("FAILED" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
