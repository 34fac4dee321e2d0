#!/usr/bin/env python3
"""Fails when a ctest test of the build tree in argv[1] has no time limit of its own: a hang
must fail that one test, not hold the whole run until CI gives up on it."""
import json
import subprocess
import sys

listing = json.loads(subprocess.run(["ctest", "--test-dir", sys.argv[1], "--show-only=json-v1"],
                                    check=True, capture_output=True, text=True).stdout)
unlimited = [test["name"] for test in listing["tests"]
             if not any(p["name"] == "TIMEOUT" and float(p["value"]) > 0 for p in test.get("properties", []))]
if unlimited:
    print("Tests without a TIMEOUT property:", " ".join(unlimited), file=sys.stderr)
    sys.exit(1)
