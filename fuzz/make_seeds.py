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


# --- archive_staging: flags, fault bytes, a member name, then content or an EdLib song -------

def staging_input(flags, name, rest, write_limit=0, size=0):
    name = name.encode() if isinstance(name, str) else name
    return bytes([flags, write_limit]) + u32(size) + bytes([len(name)]) + name + rest


def song(subsongs=(8,), refresh=70, seek=32, title=b"Fuzz", author=b""):
    return (bytes([len(subsongs) - 1]) + bytes(r - 1 for r in subsongs) + bytes([refresh - 1, seek])
            + bytes([len(title)]) + title + bytes([len(author)]) + author)


def staging_seeds():
    content = b"member bytes\x00\x01\x02" * 4
    stage = {
        "plain": (0x00, "tune.hsc"), "ksm_companion": (0x20, "dir/tune.ksm"),
        "ksm_upper": (0x20, "TUNE.KSM"), "sci_companion": (0x20, "battle.sci"),
        "sci_short_name": (0x20, "a.sci"), "companion_missing": (0x00, "x.ksm"),
        "companion_unreadable": (0x24, "songs\\x.sci"), "track_unreadable": (0x02, "t.rad"),
        "empty_name": (0x00, ""), "dot": (0x00, "."), "dot_dot": (0x00, ".."),
        "double_slash": (0x00, "a//b.hsc"), "long_name": (0x00, "x" * 250 + ".hsc"),
        "not_utf8": (0x00, b"\xff\xfe\x80.hsc"), "bar_in_member": (0x00, "inner|deeper.d00"),
    }
    seeds = {name: staging_input(flags, member, content) for name, (flags, member) in stage.items()}
    seeds["empty_member"] = staging_input(0x00, "empty.hsc", b"")
    seeds["write_fails_at_once"] = staging_input(0x08, "w.hsc", content, write_limit=0)
    seeds["write_fails_late"] = staging_input(0x28, "w.ksm", content, write_limit=1)
    seeds["size_zero"] = staging_input(0x10, "z.hsc", content, size=0)
    seeds["size_short"] = staging_input(0x10, "s.hsc", content, size=5)
    seeds["size_long"] = staging_input(0x10, "l.hsc", content, size=5000)
    seeds["size_above_32_bits"] = staging_input(0x10, "h.hsc", content, size=0x80000001)
    seeds["open_decode"] = staging_input(0x41, "song", song(subsongs=(8, 4, 2)))
    seeds["open_info"] = staging_input(0x01, "dir\\song", song(title=b"T\xe9", author=b"A"))
    seeds["open_both_second_core"] = staging_input(0x85, "both", song(refresh=18, seek=200))
    seeds["open_and_enumerate"] = staging_input(0xA1, "many", song(subsongs=(3, 3, 3, 3)))
    seeds["open_unreadable"] = staging_input(0x43, "bad", song())
    seeds["open_write_fails"] = staging_input(0x49, "w", song(), write_limit=2)
    seeds["open_size_zero"] = staging_input(0x51, "z", song(), size=0)
    seeds["open_bad_name"] = staging_input(0x41, "a//", song())
    return seeds


# --- block_schedule: rate byte, block-count byte, then one byte per tick ---------------------

REFRESH = {70.0: 0, 18.2: 1, 50.0: 2, 1000.0: 3, 5.0: 4, 0.5: 5, 0.0: 6, 700.0: 7, 5.859375: 10,
           1.0: 11, 0.999: 12, -70.0: 13}


def tick(refresh, ended=False):
    return bytes([REFRESH[refresh] << 1 | (1 if ended else 0)])


def raw_refresh(value, ended=False):
    return bytes([127 << 1 | (1 if ended else 0)]) + struct.pack("<f", value)


def schedule_seeds():
    seeds = {
        "steady_70": bytes([0, 1]) + tick(70.0),
        "steady_18_2": bytes([0, 3]) + tick(18.2),
        "below_block_rate_5": bytes([0, 5]) + tick(5.0),
        "at_block_rate": bytes([0, 4]) + tick(5.859375),
        "above_rate": bytes([6, 1]) + tick(1000.0),
        "slow_half_hertz": bytes([0, 2]) + tick(70.0) + tick(0.5) + tick(70.0),
        "zero_and_negative": bytes([0, 3]) + tick(0.0) + tick(-70.0) + tick(0.999),
        "ends_then_goes_on": bytes([0, 3]) + tick(70.0) + tick(70.0, ended=True) + tick(50.0),
        "changing": bytes([1, 11]) + tick(70.0) + tick(5.0) + tick(1000.0) + tick(1.0) + tick(700.0),
        "raw_rate_low": bytes([0xF0, 2]) + struct.pack("<i", 1) + tick(50.0),
        "raw_rate_high": bytes([0xF0, 2]) + struct.pack("<i", 2**31 - 1) + tick(0.0),
        "raw_refresh_nan": bytes([0, 2]) + raw_refresh(float("nan")) + tick(70.0),
        "raw_refresh_tiny": bytes([0, 2]) + raw_refresh(1e-30) + tick(70.0),
        "raw_refresh_inf": bytes([0, 2]) + raw_refresh(float("inf")),
    }
    return seeds


TARGETS = {
    "settings_restore": settings_seeds,
    "path_claims": path_seeds,
    "gcvt": gcvt_seeds,
    "archive_staging": staging_seeds,
    "block_schedule": schedule_seeds,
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
