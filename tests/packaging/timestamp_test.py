#!/usr/bin/env python3
"""The packages' time: the release date turned into seconds since 1970 by
CMake arithmetic, checked against Python's calendar.timegm, and the rule that
SOURCE_DATE_EPOCH from the environment wins, both where CMake configures and
where CPack packs.

    timestamp_test.py --cmake PATH --work-dir DIR

Exit status 0 when every row holds.
"""

import argparse
import calendar
import datetime
import os
import subprocess
import sys

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODULE = os.path.join(SOURCE_ROOT, "packaging", "timestamp.cmake").replace("\\", "/")


def all_dates():
    """The first and last day of every month from 1970 to 2400, and the days
    around the end of February: every rule of the calendar (the month lengths,
    the leap day every four years, none in 2100, 2200 and 2300, one in 2000
    and 2400) decides some of them."""
    dates = set()
    for year in range(1970, 2401):
        for month in range(1, 13):
            last = calendar.monthrange(year, month)[1]
            dates.add(datetime.date(year, month, 1))
            dates.add(datetime.date(year, month, last))
        dates.add(datetime.date(year, 2, 28))
        dates.add(datetime.date(year, 3, 1))
    return sorted(dates)


class Checker:
    def __init__(self, cmake, work_dir):
        self.cmake = cmake
        self.work_dir = work_dir
        self.failures = 0

    def run_script(self, name, body, environment):
        path = os.path.join(self.work_dir, name)
        with open(path, "w") as script:
            script.write('include("%s")\n' % MODULE)
            script.write(body)
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        env.update(environment)
        finished = subprocess.run([self.cmake, "-P", path], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return finished.returncode, finished.stdout.decode("utf-8", "replace")

    def fail(self, message):
        print("FAIL: " + message)
        self.failures += 1

    def check_days(self):
        dates = all_dates()
        body = ("foreach(date %s)\n"
                "  tradecalc_days_since_1970(${date} days)\n"
                "  message(\"${date} ${days}\")\n"
                "endforeach()\n") % " ".join(d.isoformat() for d in dates)
        status, output = self.run_script("days.cmake", body, {})
        if status != 0:
            self.fail("days since 1970: cmake -P failed:\n" + output)
            return
        got = dict(line.split() for line in output.splitlines() if line.strip())
        wrong = 0
        for date in dates:
            expected = calendar.timegm(date.timetuple()) // 86400
            actual = got.get(date.isoformat())
            if actual != str(expected):
                wrong += 1
                if wrong <= 5:
                    self.fail("%s: %s days, timegm says %d" % (date, actual, expected))
        if not wrong:
            print("days since 1970: %d dates, all as timegm" % len(dates))

    def check_package_timestamp(self):
        # (what the environment sets, the expected time or None for an error)
        release = calendar.timegm(datetime.date(2026, 12, 13).timetuple())
        rows = [
            ("no SOURCE_DATE_EPOCH: the release day's midnight", {}, str(release)),
            ("an empty SOURCE_DATE_EPOCH counts as none", {"SOURCE_DATE_EPOCH": ""}, str(release)),
            ("SOURCE_DATE_EPOCH wins", {"SOURCE_DATE_EPOCH": "1700000000"}, "1700000000"),
            ("SOURCE_DATE_EPOCH 0 is a time too", {"SOURCE_DATE_EPOCH": "0"}, "0"),
            ("SOURCE_DATE_EPOCH not a number: an error", {"SOURCE_DATE_EPOCH": "2026-12-13"}, None),
        ]
        body = ('tradecalc_package_timestamp(2026-12-13 time)\n'
                'message("time=${time}")\n')
        for label, environment, expected in rows:
            status, output = self.run_script("package.cmake", body, environment)
            if expected is None:
                if status == 0:
                    self.fail("%s: configured without error:\n%s" % (label, output))
                continue
            if status != 0 or ("time=%s\n" % expected) not in output:
                self.fail("%s: expected time=%s, got status %d:\n%s" % (label, expected, status, output))

    def check_bad_dates(self):
        # A release date the arithmetic cannot take must stop the configuration.
        for date in ["2026-13-01", "2026-00-10", "2026-12-32", "1969-12-31", "2026-1-13", "13.12.2026"]:
            body = 'tradecalc_days_since_1970("%s" days)\nmessage("days=${days}")\n' % date
            status, output = self.run_script("bad.cmake", body, {})
            if status == 0:
                self.fail("release date %s accepted: %s" % (date, output.strip()))

    def check_cpack_config(self):
        # The file CPack reads: it sets the configured time only where CPack's
        # own environment gives none.
        config = os.path.join(self.work_dir, "CPackTimestamp.cmake").replace("\\", "/")
        status, output = self.run_script(
            "write.cmake", 'tradecalc_write_cpack_timestamp_config("%s" 1797120000)\n' % config, {})
        if status != 0:
            self.fail("writing the CPack configuration failed:\n" + output)
            return
        # Whatever the packer's zone, the zone is UTC: zip entries' DOS times
        # are local times.
        rows = [
            ("CPack without SOURCE_DATE_EPOCH gets the configured time", {}, "1797120000"),
            ("an empty one counts as none", {"SOURCE_DATE_EPOCH": ""}, "1797120000"),
            ("CPack's own SOURCE_DATE_EPOCH stays",
             {"SOURCE_DATE_EPOCH": "1234567890", "TZ": "Asia/Shanghai"}, "1234567890"),
            ("a packer east of UTC", {"TZ": "Asia/Shanghai"}, "1797120000"),
        ]
        body = 'include("%s")\nmessage("epoch=$ENV{SOURCE_DATE_EPOCH} zone=$ENV{TZ}")\n' % config
        for label, environment, expected in rows:
            status, output = self.run_script("read.cmake", body, environment)
            if status != 0 or ("epoch=%s zone=UTC0\n" % expected) not in output:
                self.fail("%s: expected epoch=%s zone=UTC0, got status %d:\n%s"
                          % (label, expected, status, output))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--work-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.work_dir, exist_ok=True)

    checker = Checker(args.cmake, args.work_dir)
    checker.check_days()
    checker.check_package_timestamp()
    checker.check_bad_dates()
    checker.check_cpack_config()
    if checker.failures:
        print("%d failures" % checker.failures)
        return 1
    print("all rows hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
