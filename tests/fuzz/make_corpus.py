#!/usr/bin/env python3
"""Writes the starting inputs of the fuzzers into corpus/<fuzzer>/start-*.

The starting inputs are kept in the repository; run this again after changing them here. Crashes the
fuzzers find are added beside them by hand (as crash-*), never by this script.
The color-logic encoding is described at the top of FuzzColorLogic.cpp.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
RED, GREEN, BLUE, HTML = 0, 1, 2, 3


def key(box, ch):
    return bytes([1, box, ord(ch)])


def keys(box, text):
    return b"".join(key(box, c) for c in text)


def wide_key(box, code):
    return bytes([0, box]) + struct.pack("<h", code)


def backspace(box, times=1):
    return bytes([2, box]) * times


def paste(box, data, over_all=True):
    return bytes([3, box, 1 if over_all else 0, len(data)]) + data


HTML_CODE = bytes([4])
RGB_VALUE = bytes([5])


def release(x, y):
    return bytes([6]) + struct.pack("<dd", x, y)


def release_twips(x, y, x16=0, y16=0):
    return bytes([7]) + struct.pack("<hhB", x, y, (y16 << 4) | x16)


COLOR_LOGIC = {
    "typed-components": backspace(RED) + keys(RED, "255") + keys(GREEN, "12") + HTML_CODE,
    "above-255": keys(BLUE, "99") + paste(GREEN, b"256") + HTML_CODE,
    "emptied-component": backspace(GREEN, 3) + keys(GREEN, "x7") + HTML_CODE,
    "typed-code": backspace(HTML, 7) + keys(HTML, "#00ff80") + RGB_VALUE,
    "pasted-codes": paste(HTML, b"#abcdef") + RGB_VALUE + paste(HTML, b"ABCDEFG") + RGB_VALUE
    + paste(HTML, b"#12345", over_all=False) + RGB_VALUE,
    "non-digits": paste(RED, b"-5") + paste(GREEN, b" 7") + paste(BLUE, "1ä".encode()) + HTML_CODE,
    "wide-keys": wide_key(HTML, ord("a") + 256) + wide_key(RED, -1) + wide_key(HTML, ord("c")) + RGB_VALUE,
    "palette-cells": release_twips(615, 135) + release_twips(616, 136) + release_twips(3000, 4000, 8, 8),
    "palette-outside": release_twips(5000, 10000) + release_twips(-20, -20) + release(1e300, -1e300),
    "palette-nan-inf": release(float("nan"), float("inf")) + release(float("-inf"), 0.5),
}

HELP = {
    "minimal": "@chromvis-help 1\n@contents\n<p>Inhalt</p>\n@end\n",
    "sections": "@chromvis-help 1\n@title Hilfe\n@# Kommentar\n@contents Inhalt\n<p>a</p>\n\n"
    "@topic 1 Über\n<p>b</p>\n@@topic im Text\n@popup 6\n<p>c</p>\n@end\n",
    "broken": "\ufeff@chromvis-help 1\r\n@topic 01 x\r\ny\r\n@topic 2\r\ny\r\n@popup 3 t\r\nz\r\n"
    "@popup 70000\r\nz\r\n@unknown\r\n@topic 4 t\r\n\r\n@contents\r\nx\r\n@contents\r\ny\r\n",
    "bad-bytes": b"@chromvis-help 1\n@topic 5 t\nok\n\xc0\xaf\n@popup 7\n\x01\n@end\ntrailing\n",
}


def message(*arguments):
    """A request as it crosses the socket: each argument and a NUL, then one more NUL."""
    return b"".join(a.encode() + b"\0" for a in arguments) + b"\0"


REQUEST = {
    "contents": message("/opt/chromvis/chromvis.hlp"),
    "topic": message("--topic", "4", "/opt/chromvis/chromvis.hlp"),
    "odd-path": message("--topic", "14", "/tmp/Grün und Blau/100% #1\nzwei/chromvis.hlp"),
    "limits": message("--topic", "65535", "/a"),
    "refused": message("--topic", "04", "/a") + message("--topic", "6", "rel"),
    "command-line": b"--topic\x004\x00/opt/chromvis/chromvis.hlp",
    "bad-bytes": message("--topic", "7", "/a/") [:-2] + b"\xc0\xaf\0\0",
}


def write(fuzzer, inputs):
    folder = HERE / "corpus" / fuzzer
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("start-*"):
        old.unlink()
    for name, data in inputs.items():
        (folder / f"start-{name}").write_bytes(data if isinstance(data, bytes) else data.encode())


write("fuzz_color_logic", COLOR_LOGIC)
write("fuzz_help_file", HELP)
write("fuzz_help_request", REQUEST)
