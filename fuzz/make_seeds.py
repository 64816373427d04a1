#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/TARGET/.

Every seed is made here from the input formats the targets read, so the corpora can be
rebuilt (python3 fuzz/make_seeds.py) and reviewed as code. Existing seeds of a target are
replaced."""

import pathlib
import shutil
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def u32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


# --- settings_restore: the settings stream -------------------------------------------------

def entry(key, value, size=4, key_length=None):
    key = key.encode() if isinstance(key, str) else key
    body = struct.pack("<i", value)[:size] if size <= 4 else struct.pack("<i", value) + b"\0" * (size - 4)
    return u32(len(key) if key_length is None else key_length) + key + u32(size) + body


DEFAULT_STREAM = (entry("extension support2", 7) + entry("extension support", -0x20102001)
                  + entry("opl2 core", 0) + entry("frequency", 48000))


def settings_seeds():
    return {
        "default_stream": DEFAULT_STREAM,
        "changed_values": entry("frequency", 44100) + entry("opl2 core", 1)
        + entry("extension support", -1) + entry("extension support2", 0),
        "empty": b"",
        "four_bytes": u32(9),
        "value_size_two": entry("frequency", 22050, size=2) + entry("opl2 core", 1),
        "value_size_eight": entry("frequency", 22050, size=8) + entry("opl2 core", 1),
        "capital_key": entry("Frequency", 11025) + entry("frequency", 96000),
        "unknown_key": entry("volume", 3) + entry("opl2 core", 5),
        "duplicate_key": entry("frequency", 8000) + entry("frequency", 16000),
        "cut_in_key": entry("opl2 core", 1) + u32(9) + b"freq",
        "cut_in_value": entry("opl2 core", 1) + entry("frequency", 32000)[:-2],
        "huge_key_length": entry("opl2 core", 1) + u32(0xFFFFFFF0) + b"frequency" + u32(4) + u32(1),
        "huge_value_size": entry("opl2 core", 1) + u32(9) + b"frequency" + u32(0xFFFFFFFF) + u32(1),
        "key_with_zero": entry(b"frequency\0", 1234) + entry("opl2 core", 2),
        "trailing_four": DEFAULT_STREAM + u32(4),
        "trailing_five": DEFAULT_STREAM + b"\1\0\0\0x",
    }


# --- path_claims: two masks, then a path ---------------------------------------------------

DEFAULT_MASKS = u32(0xDFEFDFFF) + u32(7)


def path_seeds():
    paths = {
        "windows_path": "C:\\music\\song.HSC",
        "dot_in_folder": "C:\\music.old\\song",
        "query_mark": "song.rad?3",
        "archive_member": "archive.zip|inner.d00",
        "ext_31": "x." + "a" * 31,
        "ext_32": "x." + "a" * 32,
        "scheme": "file://C:\\music\\song.d00",
        "member_folders": "/songs.zip|dir/tune.ksm",
        "leading_dot": ".hsc",
        "slashes": "a///b//c/d.xsm",
        "colon": "c:tune.dro",
        "trailing_separator": "/music/",
        "utf8_name": "/m\u00fcsik/\u00e9t\u00e9.A2M",
        "two_queries": "a.b?c?d",
        "query_before_dot": "a?b.cmf",
        "only_dot": ".",
        "empty": "",
    }
    seeds = {name: DEFAULT_MASKS + text.encode() for name, text in paths.items()}
    seeds["all_masks"] = u32(0xFFFFFFFF) + u32(0xFFFFFFFF) + b"tune.MID"
    seeds["no_masks"] = u32(0) + u32(0) + b"tune.hsc"
    seeds["secondary_off"] = u32(0xDFEFDFFF) + u32(0) + b"tune.dro"
    seeds["high_secondary_bits"] = u32(0) + u32(0xFFFFFFF8) + b"tune.xsm"
    seeds["short_extension"] = b"m"
    seeds["latin1_bytes"] = DEFAULT_MASKS + b"tune.\xc9\xe9"
    return seeds


# --- gcvt: a float (4 bytes) or a double (8 bytes) and a digit count -------------------------

def gcvt_seeds():
    floats = {"f70": 70.0, "f18_2": 18.2, "f1000": 1000.0, "f0_5": 0.5, "f0_05": 0.05,
              "f50": 50.0, "f17_5": 17.5, "f18_207": 18.207, "f5": 5.0, "f8": 8.0,
              "f123": 123.0, "f240": 240.0, "f96": 96.0, "f60": 60.0, "f700": 700.0,
              "f_zero": 0.0, "f_negative": -1.0, "f_inf": float("inf"), "f_nan": float("nan"),
              "f_tiny": 1e-45, "f_max": 3.4028234663852886e38}
    seeds = {name: struct.pack("<f", value) for name, value in floats.items()}
    doubles = {"d_carry_up": 9999999999.5, "d_below_tenth": 0.09999999999, "d_tenth": 0.1,
               "d_ten_digits": 1234567890.0, "d_1e10": 1e10, "d_half_up": 0.12345678905,
               "d_subnormal": 5e-324, "d_max": 1.7976931348623157e308, "d_negative_zero": -0.0,
               "d_1e-300": 1e-300}
    for name, value in doubles.items():
        seeds[name] = struct.pack("<d", value)
    seeds["digits_17"] = struct.pack("<d", 0.1) + bytes([16])
    seeds["digits_1"] = struct.pack("<d", 0.95) + bytes([0])
    seeds["digits_40"] = struct.pack("<d", 2.0 ** -30) + bytes([39])
    return seeds


TARGETS = {
    "settings_restore": settings_seeds,
    "path_claims": path_seeds,
    "gcvt": gcvt_seeds,
}


def main():
    for target, make in TARGETS.items():
        folder = ROOT / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in make().items():
            (folder / name).write_bytes(data)
        print(f"{target}: {len(list(folder.iterdir()))} seeds")


if __name__ == "__main__":
    main()
