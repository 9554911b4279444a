#!/usr/bin/env python3
"""Writes the seed corpus of the two fuzz targets into corpus/state and corpus/audio.

The seeds are kept in the repository; run this again only when the formats change.
"""
import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent

# --- saved states ----------------------------------------------------------------

ids = ["qvMode", "qvResolution", "qvSmoothing", "qvSlope", "qvSpeed", "qvRange", "qvPeakHold"]
defaults = {"qvMode": 0, "qvResolution": 2, "qvSmoothing": 2, "qvSlope": 2, "qvSpeed": 1, "qvRange": 1,
            "qvPeakHold": 1}
declaration = '<?xml version="1.0" encoding="UTF-8"?> '


def params(values):
    # The order in which the parameter tree writes them: by ID, as JUCE sorts its map.
    return "".join(f'<PARAM id="{i}" value="{values[i]:.1f}"/>' for i in sorted(ids))


def text(root="Quillscope", body=None):
    return f"{declaration}<{root}>{params(defaults) if body is None else body}</{root}>"


def blob(xml, length=None, tail=b""):
    data = xml if isinstance(xml, bytes) else xml.encode()
    return b"VC2!" + struct.pack("<I", len(data) if length is None else length) + data + b"\0" + tail


changed = {"qvMode": 2, "qvResolution": 4, "qvSmoothing": 0, "qvSlope": 3, "qvSpeed": 3, "qvRange": 2,
           "qvPeakHold": 0}
fresh = blob(text())

states = {
    "fresh": fresh,
    "every-value-changed": blob(text(body=params(changed))),
    "magic-only": b"VC2!",
    "eight-bytes": fresh[:8],
    "length-zero": blob(text(), length=0),
    "length-top-bit": blob(text(), length=0x80000000 | len(text())),
    "length-beyond-the-block": blob(text(), length=4096)[:120],
    "cut-short": fresh[: len(fresh) // 2],
    "root-in-capitals": blob(text(root="QUILLSCOPE")),
    "another-root": blob(text(root="Spectrum")),
    "duplicate-ids": blob(text(body='<PARAM id="qvMode" value="1.0"/><PARAM id="qvMode" value="2.0"/>')),
    "root-without-children": blob(text(body="")),
    "param-without-value": blob(text(body='<PARAM id="qvResolution"/>')),
    "values-out-of-range": blob(text(body='<PARAM id="qvRange" value="-7"/><PARAM id="qvSpeed" value="1e9"/>'
                                          '<PARAM id="qvSlope" value="nan"/><PARAM id="qvMode" value="x"/>')),
    "unknown-elements": blob(text(body=params(changed) + '<EXTRA a="1"><DEEPER/></EXTRA>')),
    "trailing-bytes": blob(text(), tail=b"JUCEPrivateData\0\1\2\3"),
    # Its length field ends the text inside bytes that are not UTF-8.
    "text-not-utf8": b"VC2!" + struct.pack("<I", 90) + b'<?xml version="1.0" enco' + b"\xff" * 37
    + b'ding="UTF-8"?> <Quillscope></Quillscope>\0',
    # An element name holding an overlong form of "r" (the bytes C1 B2 in place of "@"),
    # which only a strict reading of UTF-8 refuses.
    "text-overlong-utf8": blob(text(body='<PA@ value="0.0"/>' + params(changed)).encode().replace(b"@", b"\xc1\xb2")),
}

# --- audio inputs (the byte format described in AudioFuzzer.cpp) --------------------

BLOCK, DRAIN, PARAMETER, RESET, FREEZE, SETTINGS, ACTIVATE, SNAPSHOT = range(8)
SILENCE, SINE, NOISE, SPECIAL, PATTERN = range(5)
NAN, PLUS_INF, MINUS_INF, DENORMAL = 0, 1, 2, 3


def activation(stereo, rate_index):
    return (rate_index << 1) | int(stereo)


def block(size_byte, kind, level, spikes=(), extra=b"", size_high=None):
    out = bytes([BLOCK, size_byte])
    if size_byte >= 8:
        out += struct.pack("<H", size_high or 0)
    out += bytes([kind, level]) + extra + bytes([len(spikes)])
    for position, value, channel in spikes:
        out += struct.pack("<H", position) + bytes([value, channel])
    return out


def drain(elapsed=16, points=380):
    return bytes([DRAIN, elapsed]) + struct.pack("<H", points - 1)


def settings(mode, order_step, smoothing, slope, speed):
    return bytes([SETTINGS, mode, order_step, smoothing, slope, speed])


audio = {
    "stereo-48k-sine": bytes([activation(True, 5)]) + (block(4, SINE, 8) + drain()) * 4,
    "mono-8k-non-finite-spikes": bytes([activation(False, 0)])
    + block(4, SINE, 4, spikes=[(100, NAN, 0), (2000, PLUS_INF, 0), (3000, DENORMAL, 0)]) + drain() * 3
    + bytes([RESET]) + block(4, SINE, 4) + drain(),
    "stereo-notable-sizes": bytes([activation(True, 4)])
    + b"".join(block(s, NOISE, 12) + drain() for s in range(8)),
    "stereo-raw-patterns": bytes([activation(True, 11)])
    + block(200, PATTERN, 3, extra=struct.pack("<4f", 1e-42, -3.4e38, 0.25, -0.0), size_high=9) + drain()
    + block(4, SPECIAL, MINUS_INF) + drain(255),
    "every-control": bytes([activation(True, 5)])
    + block(4, SINE, 8) + drain()
    + bytes([PARAMETER, 0, 128, PARAMETER, 1, 255, PARAMETER, 2, 0, PARAMETER, 3, 255, PARAMETER, 4, 0,
             PARAMETER, 5, 255, PARAMETER, 6, 0])
    + block(4, SINE, 8) + drain() + bytes([FREEZE]) + block(4, NOISE, 8) + drain() + bytes([FREEZE])
    + drain(points=1) + drain(points=1000)
    + bytes([ACTIVATE, activation(False, 13)]) + block(6, SINE, 2) + drain() + bytes([RESET]) + drain(),
    "settings-past-the-limits": bytes([activation(True, 0)])
    + block(5, NOISE, 4) + settings(1, 0, 255, 0, 0) + drain(points=2) + settings(2, 7, 0, 255, 5) + drain()
    + settings(0, 3, 40, 200, 255) + block(7, SINE, 1) + drain(255, 1000) + bytes([SNAPSHOT]) + drain(),
}

for folder, seeds in (("state", states), ("audio", audio)):
    directory = here / "corpus" / folder
    directory.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (directory / name).write_bytes(data)
