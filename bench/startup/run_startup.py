#!/usr/bin/env python3
"""Runs the start-up probe for the main window, the chip list and a minimal
widgets window in turn, round after round, and prints the medians of the
first-paint times and peak memories with their ratios to the minimal window,
each ratio taken within one round (so the machine's drift touches both
sides alike).

    run_startup.py BENCH_FOLDER [ROUNDS] [PART]

BENCH_FOLDER holds the built tavro-startup-probe and tavro-startup-minimal
(<build>/bench); ROUNDS defaults to 21. The platform is
offscreen unless QT_QPA_PLATFORM or DISPLAY is set (run it under xvfb-run for
a real X server).
"""

import os
import statistics
import subprocess
import sys


def run(folder, kind, part):
    if kind == "minimal":
        args = [os.path.join(folder, "tavro-startup-minimal")]
    else:
        args = [os.path.join(folder, "tavro-startup-probe"), kind] + ([part] if kind == "main" and part else [])
    out = subprocess.run(args, check=True, capture_output=True, text=True, timeout=60).stdout
    fields = out.split()
    return (float(fields[fields.index("first-paint-ms") + 1]), int(fields[fields.index("peak-rss-kib") + 1]),
            float(fields[fields.index("cpu-ms") + 1]))


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    part = sys.argv[3] if len(sys.argv) > 3 else ""
    if not os.environ.get("QT_QPA_PLATFORM") and not os.environ.get("DISPLAY"):
        os.environ["QT_QPA_PLATFORM"] = "offscreen"

    kinds = ["minimal", "main", "list"]
    times = {k: [] for k in kinds}
    peaks = {k: [] for k in kinds}
    ratios = {k: [] for k in kinds}
    rss_ratios = {k: [] for k in kinds}
    cpus = {k: [] for k in kinds}
    cpu_ratios = {k: [] for k in kinds}
    # One unmeasured round warms the file cache.
    for k in kinds:
        run(folder, k, part)
    for _ in range(rounds):
        got = {k: run(folder, k, part) for k in kinds}
        for k in kinds:
            times[k].append(got[k][0])
            peaks[k].append(got[k][1])
            ratios[k].append(got[k][0] / got["minimal"][0])
            rss_ratios[k].append(got[k][1] / got["minimal"][1])
            cpus[k].append(got[k][2])
            cpu_ratios[k].append(got[k][2] / got["minimal"][2])

    print(f"{'window':8} {'first paint ms (min/median/max)':>34} {'x minimal':>10} "
          f"{'cpu ms':>8} {'x minimal':>10} {'peak RSS MiB':>13} {'x minimal':>10}")
    for k in kinds:
        t = times[k]
        print(f"{k:8} {min(t):10.1f} {statistics.median(t):10.1f} {max(t):10.1f}   "
              f"{statistics.median(ratios[k]):8.2f} {statistics.median(cpus[k]):8.1f} "
              f"{statistics.median(cpu_ratios[k]):10.2f} {statistics.median(peaks[k]) / 1024:13.1f} "
              f"{statistics.median(rss_ratios[k]):10.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
