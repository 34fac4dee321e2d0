#!/usr/bin/env python3
"""Summarizes bench/run.sh's raw lines: medians, the spread between quartiles, and the ratios
Chromvis / bare Qt window, each against its goal."""
import statistics
import sys


def quartiles(values):
    if len(values) < 2:
        return values[0], values[0], values[0]
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


def main(path):
    runs = {"chromvis": [], "bare": []}
    for line in open(path, encoding="utf-8"):
        fields = line.split()
        if not fields:
            continue
        runs[fields[0]].append(dict(f.split("=", 1) for f in fields[1:]))
    app, bare = runs["chromvis"], runs["bare"]

    def col(rows, key, where=lambda r: True):
        return [float(r[key]) for r in rows if key in r and where(r)]

    def line(label, values, unit):
        if not values:  # too few runs for this subset
            print(f"  {label:<44} {'-':>9} {unit:<3} (n=0)")
            return float("nan")
        q1, med, q3 = quartiles(values)
        print(f"  {label:<44} {med:9.1f} {unit:<3} (quartiles {q1:.1f}–{q3:.1f}, n={len(values)})")
        return med

    print(f"{len(app)} Chromvis runs interleaved with {len(bare)} bare Qt runs; medians:")
    splash = line("exec -> splash window mapped", col(app, "first_ms"), "ms")
    bare_map = line("exec -> bare Qt window mapped", col(bare, "first_ms"), "ms")
    main_map = line("exec -> main window mapped", col(app, "second_ms"), "ms")
    gap = line("splash mapped -> main window mapped",
               [float(r["second_ms"]) - float(r["first_ms"]) for r in app], "ms")
    hwm = line("peak memory, Chromvis (VmHWM)", col(app, "hwm_kb"), "kB")
    bare_hwm = line("peak memory, bare Qt (VmHWM)", col(bare, "hwm_kb"), "kB")
    worst = {}
    for name in ("palette", "info"):
        values = col(app, f"click_{name}_ms")
        worst[name] = line(f"click -> {name} window mapped", values, "ms")
        line(f"  ... as the first window opened", col(app, f"click_{name}_ms", lambda r: r["first_click"] == name), "ms")
        if values:
            print(f"  {'    highest':<44} {max(values):9.1f} ms")

    def verdict(ok):
        return "met" if ok else "MISSED"

    print("Goals:")
    ratio = splash / bare_map
    print(f"  splash / bare window time   {ratio:.3f}x  (goal <= 1.15x)  {verdict(ratio <= 1.15)}")
    print(f"  splash -> main window       {gap:.1f} ms (goal <= 1540 ms)  {verdict(gap <= 1540)}")
    mem = hwm / bare_hwm
    print(f"  peak memory ratio           {mem:.3f}x  (goal <= 1.20x)  {verdict(mem <= 1.20)}")
    for name, med in worst.items():
        print(f"  click -> {name:<18} {med:.1f} ms (goal <= 30 ms)  {verdict(med <= 30)}")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build-bench/bench-results.txt")
