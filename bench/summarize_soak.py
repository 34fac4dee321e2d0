#!/usr/bin/python3
"""Summarises the lines of chromvis-soak-driver: for each phase the resident memory after the
warm-up and at the end, and the growth in between scaled to 1,000 openings (or keys)."""
import sys

GOAL_KB = 256  # growth per 1,000 openings after the warm-up, for each window and the popup


def parse(path):
    phases = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = dict(pair.split("=", 1) for pair in line.split())
            phases.setdefault(fields.pop("phase"), []).append({k: int(v) for k, v in fields.items()})
    return phases


def main():
    phases = parse(sys.argv[1])
    start = phases.get("start", [{}])[0]
    print(f"program after start: {start.get('rss_kb', '?')} kB resident ({start.get('anon_kb', '?')} kB anonymous)")
    print()
    print("| phase | process | after warm-up | at the end | growth | per 1,000 | goal |")
    print("|---|---|---|---|---|---|---|")
    names = {"palette": "palette openings", "about": "About openings", "popups": "help popups", "keys": "typed keys"}
    for phase, label in names.items():
        rows = phases.get(phase)
        if not rows or len(rows) < 2:
            continue
        first, last = rows[0], rows[-1]
        span = last["at"] - first["at"]
        growth = last["rss_kb"] - first["rss_kb"]
        per_1000 = growth * 1000 / span if span else 0
        anon_growth = last["anon_kb"] - first["anon_kb"]
        goal = "" if phase == "keys" else ("met" if per_1000 <= GOAL_KB else "**missed**")
        print(f"| {label} {first['at']}→{last['at']} | program | {first['rss_kb']:,} kB | {last['rss_kb']:,} kB "
              f"| {growth:+,} kB (anon {anon_growth:+,}) | {per_1000:+,.0f} kB | {goal} |")


if __name__ == "__main__":
    main()
