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


# --- adplug_loaders: one small song for each AdPlug player that has no real one ---------------
# The layouts are those AdPlug's loaders read (build/_deps/adplug/src/FORMAT.cpp). Each song
# sets an instrument and plays a few notes, so that a run starts inside the player, not at its
# first refusal; fuzz/run.sh checks that the family's player loads every one.

def u16(value):
    return struct.pack("<H", value & 0xFFFF)


def padded(text, size):
    return text.encode()[:size].ljust(size, b"\0")


# One audible two-operator sound as the OPL registers take it: modulator and carrier of
# 0x20 (multiple), 0x40 (level), 0x60 (attack and decay), 0x80 (sustain and release),
# 0xE0 (wave), then 0xC0 (feedback and connection).
MOD, CAR = (0x01, 0x10, 0xF2, 0x74, 0x00), (0x01, 0x00, 0xF2, 0x74, 0x00)
FEEDBACK = 0x08


def hsc_image(notes=(0x31, 0x35, 0x38, 0x3D)):
    """An HSC module of one pattern: instrument 0, the notes on channel 0, one row each."""
    instrument = bytes([CAR[0], MOD[0], CAR[1], MOD[1], CAR[2], MOD[2], CAR[3], MOD[3],
                        FEEDBACK, CAR[4], MOD[4], 0])
    instruments = instrument + bytes(127 * 12)
    tracklist = bytes([0, 0xFF]) + bytes(49)
    rows = bytearray(64 * 9 * 2)
    for row, note in enumerate(notes):
        rows[row * 18:row * 18 + 2] = bytes([note, 0])
    return instruments + tracklist + bytes(rows)


def hsp_song():
    """HSC Packed: the HSC image as (count, byte) runs after its 16-bit size. The loader
    reads the size word as a first run too, and sizes the song by the runs when they end
    before the size it declares: a size of whole 256s above the image's makes that first
    run empty."""
    image = hsc_image()
    runs = bytearray()
    position = 0
    while position < len(image):
        value, count = image[position], 1
        while position + count < len(image) and image[position + count] == value and count < 255:
            count += 1
        runs += bytes([count, value])
        position += count
    return u16((len(image) // 256 + 1) * 256) + bytes(runs)


def adtrack_song():
    """Adlib Tracker: 1000 rows of 9 channels, 4 bytes a cell ("C#", octave, 0); empty cells
    are all zero. The instruments come from the companion file beside it."""
    cells = bytearray(1000 * 9 * 4)
    for row, (name, octave) in enumerate([(b"C-", 4), (b"E-", 4), (b"G-", 4), (b"C-", 5)]):
        cells[row * 36:row * 36 + 4] = name + bytes([octave, 0])
    return bytes(cells)


def adtrack_instruments():
    """The .ins beside an Adlib Tracker song: 9 instruments of 2 operators, 13 words each."""
    operator = [0, 0, 1, 0, 1, 0, 0, 15, 2, 4, 7, 0, 0]  # level fields as the tracker keeps them
    return b"".join(u16(value) for value in operator * 2) * 9


def bam_song():
    """Bob's Adlib Music: "CBMF", then commands: define instrument 0, note, wait, stop."""
    instrument = bytes([0x30, MOD[0], CAR[0], MOD[1], CAR[1], MOD[2], CAR[2], MOD[3], CAR[3],
                        MOD[4], CAR[4], FEEDBACK])
    notes = b"".join(bytes([0x10, note, 0x84, 0x20]) for note in (24, 28, 31))
    return b"CBMF" + instrument + notes + bytes([0x88, 0x00])


def dfm_song():
    """Digital-FM: header, 32 instrument names and sounds, the order list, one pattern."""
    names = bytes([5]) + padded("organ", 11) + bytes(31 * 12)
    sound = bytes([MOD[0], CAR[0], MOD[4], CAR[4], MOD[1], CAR[1], MOD[2], CAR[2], MOD[3],
                   CAR[3], FEEDBACK])
    rows = bytearray()
    for row in range(64):
        for channel in range(9):
            if channel == 0 and row < 4:
                # octave 4, a note, and an effect byte that sets instrument 1
                rows += bytes([0x80 | 4 << 4 | (row * 3), 0x20])
            else:
                rows += bytes([0])
    return (b"DFM\x1a" + bytes([1, 0]) + bytes([4]) + padded("fuzz", 32) + bytes([6]) + names
            + sound + bytes(31 * 11) + bytes([0, 128]) + bytes(126) + bytes([1, 0]) + bytes(rows))


def mad_song():
    """Mlat Adlib Tracker: "MAD+", 9 instruments, then length, patterns and timer, one
    pattern of 32 rows by 9 channels, the order list (pattern numbers from 1)."""
    instrument = padded("bell", 8) + bytes([MOD[0], CAR[0], MOD[1], CAR[1], MOD[2], CAR[2],
                                             MOD[3], CAR[3], MOD[4], CAR[4], 0, 0])
    rows = bytearray(32 * 9)
    for row, note in enumerate((49, 53, 56, 61)):
        rows[row * 9] = note
    rows[8 * 9] = 0xFE
    return (b"MAD+" + instrument * 9 + bytes([0]) + bytes([1, 1, 70]) + bytes(rows)
            + bytes([1]))


def mkj_song():
    """MKJamz: one channel whose stream sets octave and speed, plays four notes, then ends."""
    stream = [254, 4, 253, 3, 68, 69, 70, 71, 65, 251]
    words = [0x21, 0x21, 0x10, 0x00, 0xF2, 0xF2, 0x74, 0x74]
    buffer = stream + [0] * len(stream)  # (channels + 1) * notes words
    return (b"MKJamz" + struct.pack("<f", 1.0) + u16(1) + b"".join(u16(w) for w in words)
            + u16(len(stream)) + u16(1) + b"".join(u16(w) for w in buffer))


def cff_song():
    """Boomtracker, unpacked: 47 instruments of 32 bytes, the pattern count, the author and
    title, 64 orders, then one pattern of 64 rows by 9 channels, 3 bytes an event."""
    module = bytearray(0x669 + 64 * 9 * 3)
    module[0:11] = bytes([MOD[0], CAR[0], MOD[1], CAR[1], MOD[2], CAR[2], MOD[3], CAR[3],
                          0, MOD[4], CAR[4]])
    module[12:12 + 5] = b"piano"
    module[0x5E0] = 1
    module[0x600:0x600 + 4] = b"fuzz"
    module[0x614:0x614 + 4] = b"song"
    module[0x628:0x628 + 64] = bytes([0, 0x80]) + bytes(62)
    for row, note in enumerate((0x31, 0x35, 0x38, 0x3D)):
        event = 0x669 + (row * 9) * 3
        module[event:event + 3] = bytes([note, ord("I"), 0])
    header = b"<CUD-FM-File>\x1a\xde\xe0" + bytes([1]) + u16(len(module)) + bytes([0]) + bytes(12)
    return header + bytes(module)


def dmo_random(seed, range_):
    """The TwinTeam generator: one step of its 32-bit seed, and a number below `range_`."""
    ax, bx = seed & 0xFFFF, (seed >> 16) & 0xFFFF
    cx = ax
    ax, dx = (cx * 0x8405) & 0xFFFF, ((cx * 0x8405) >> 16) & 0xFFFF
    cx = (cx << 3) & 0xFFFF
    cx = ((((cx >> 8) + (cx & 0xFF)) & 0xFF) << 8) + (cx & 0xFF)
    dx = (dx + cx + bx) & 0xFFFF
    bx = (bx << 2) & 0xFFFF
    dx = (dx + bx) & 0xFFFF
    dx = ((((dx >> 8) + (bx & 0xFF)) & 0xFF) << 8) + (dx & 0xFF)
    bx = (bx << 5) & 0xFFFF
    dx = ((((dx >> 8) + (bx & 0xFF)) & 0xFF) << 8) + (dx & 0xFF)
    ax = (ax + 1) & 0xFFFF
    if not ax:
        dx = (dx + 1) & 0xFFFF
    seed = (dx << 16) + ax
    return seed, ((((seed & 0xFFFF) * range_) >> 16) + (seed >> 16) * range_) >> 16 & 0xFFFF


def dmo_song():
    """TwinTeam: an S3M-like module in one block of literal runs, behind the 12-byte key
    that the loader checks and that seeds the byte stream it is XORed with."""
    module = bytearray(b"TwinTeam Module File\r\n" + padded("fuzz", 28) + bytes(2))
    module += u16(1) + u16(1) + u16(1) + bytes(2) + u16(6) + u16(125) + bytes(32)
    module += bytes([0]) + bytes(255)  # orders
    rows = bytearray()
    for row in range(64):
        if row < 4:
            rows += bytes([32 | 64, 4 << 4 | (row * 3), 1, 63])  # note, octave, sound 1, volume
        rows += bytes([0])
    module += u16(len(rows)) + bytes(99 * 2)
    module += padded("organ", 28) + bytes([63, 0]) + struct.pack("<I", 8363) + bytes([2])
    module += bytes([MOD[0], CAR[0], MOD[1], CAR[1], MOD[2], CAR[2], MOD[3], CAR[3], MOD[4],
                     CAR[4], FEEDBACK, 0])
    module += rows
    literal = bytearray()
    for start in range(0, len(module), 64):
        chunk = module[start:start + 64]
        literal += bytes([len(chunk) - 1]) + chunk
    block = u16(len(module)) + bytes(literal)
    plain = u16(1) + u16(len(block)) + block + bytes(2)  # the last two bytes are cleared
    _, first = dmo_random(0x12345678, 0xFFFF)  # one step: the key's count word is 0
    seed, check = dmo_random(first ^ 0x9ABCDEF0, 0xFFFF)
    key = struct.pack("<I", 0x12345678) + u16(0) + struct.pack("<I", 0x9ABCDEF0) + u16(check)
    body = bytearray(plain)
    for index in range(len(body)):
        seed, mask = dmo_random(seed, 0x100)
        body[index] ^= mask
    return key + bytes(body)


def fmc_song():
    """Faust Music Creator: "FMC!", title, channels, 256 orders, 32 instruments, one pattern."""
    instrument = bytes([0, 4, 15, 2, 7, 4, 63, 0, 1, 0, 1, 0, 0, 0,
                        15, 2, 7, 4, 63, 0, 1, 0, 1, 0, 0, 0, 0]) + padded("organ", 21)
    events = bytearray()
    for channel in range(9):
        for row in range(64):
            note = (49, 53, 56, 61)[row] if channel == 0 and row < 4 else 0
            events += bytes([note, 0, 0])
    return (b"FMC!" + padded("fuzz", 21) + bytes([9]) + bytes([0, 0xFF]) + bytes(254)
            + bytes(2) + instrument * 32 + bytes(events))


def mtk_song():
    """MPU-401 Trakker: an HSC module with names, packed as literal bytes and fills of
    zeros under 16-bit control words (a set bit: a fill)."""
    image = hsc_image()
    instruments, tracklist, patterns = image[:1536], image[1536:1536 + 51], image[1536 + 51:]
    data = (bytes([4]) + padded("fuzz", 33) + bytes([4]) + padded("test", 33)
            + (bytes([5]) + padded("organ", 33)) + bytes(127 * 34) + instruments
            + tracklist.ljust(128, b"\xff") + bytes([0]) + patterns)
    items = []  # (is a fill, bytes)
    position = 0
    while position < len(data):
        run = 1
        while position + run < len(data) and data[position + run] == 0 and data[position] == 0:
            run += 1
        if data[position] == 0 and run >= 19:
            run = min(run, 15 + 255 * 16 + 19)
            extra = run - 19
            items.append((True, bytes([0x10 | (extra & 15), extra >> 4, 0])))
        else:
            run = 1
            items.append((False, data[position:position + 1]))
        position += run
    packed = bytearray()
    for start in range(0, len(items), 16):
        group = items[start:start + 16]
        bits = sum(0x8000 >> index for index, (fill, _) in enumerate(group) if fill)
        packed += u16(bits) + b"".join(piece for _, piece in group)
    return b"mpu401tr\x92kk\xeer@data" + u16(0) + u16(len(data)) + bytes(packed)


def sa2_song():
    """Surprise! Adlib Tracker, version 9: instruments, names, orders, tempo, arpeggio tables,
    track orders, the active channels, then tracks of 64 rows, 3 bytes a row."""
    instrument = bytes([MOD[0], CAR[0], MOD[1], CAR[1], MOD[2], CAR[2], MOD[3], CAR[3],
                        MOD[4], CAR[4], FEEDBACK]) + bytes(4)
    trackord = bytes([1] + [0] * 8) + bytes(63 * 9)
    track = bytearray(64 * 3)
    for row, note in enumerate((49, 53, 56, 61)):
        track[row * 3:row * 3 + 3] = bytes([note << 1, 1 << 4, 0])
    return (b"SAdT" + bytes([9]) + instrument * 31 + padded("organ", 17) + bytes(28 * 17)
            + bytes(3) + bytes([0]) + bytes(127) + u16(1) + bytes([1, 0]) + u16(6)
            + bytes(256) + bytes(256) + trackord + u16(0xFF80) + bytes(track))


def xad(fmt, tune, speed=0):
    """The xad wrapper: "XAD!", title, author, the player's number and speed."""
    return b"XAD!" + padded("fuzz", 36) + padded("test", 36) + u16(fmt) + bytes([speed, 0]) + tune


def hybrid_song():
    """Hybrid: 26 instruments of 18 bytes, orders of 9 tracks from 0x1D4, tracks of 64
    16-bit events from 0xADE (note << 9 | instrument << 4); a jump back ends the order."""
    tune = bytearray(0xADE + 2 * 64 * 2)
    tune[0:18] = padded("organ", 7) + bytes([MOD[4], MOD[2], MOD[3], MOD[0], MOD[1], CAR[4],
                                             CAR[2], CAR[3], CAR[0], CAR[1], FEEDBACK])
    tune[0x1D4:0x1D4 + 9] = bytes([0, 1, 1, 1, 1, 1, 1, 1, 1])
    for row, note in enumerate((40, 44, 47, 52)):
        tune[0xADE + row * 2:0xADE + row * 2 + 2] = u16(note << 9 | 1 << 4)
    tune[0xADE + 8 * 2:0xADE + 8 * 2 + 2] = u16(0x7E << 9)
    return xad(6, bytes(tune))


def hyp_song():
    """Hypnosis: the speed at 5, 99 register values from 6, then rows of 9 notes and 3 bytes
    from 0x69, to the end of the tune."""
    tune = bytearray(0x69)
    tune[5] = 3
    for channel in range(9):
        tune[6 + channel * 11:6 + channel * 11 + 11] = bytes(
            [MOD[0], CAR[0], MOD[1], CAR[1], MOD[2], CAR[2], MOD[3], CAR[3], MOD[4], CAR[4],
             FEEDBACK])
    for note in (0x10, 0x14, 0x17, 0x1C):
        tune += bytes([note]) + bytes(8) + bytes(3)
    return xad(1, bytes(tune))


def psi_song():
    """PSI: pointers to an instrument table (8 pointers to 11 register values) and to a
    sequence table (8 pairs of start and loop pointers); a sequence ends at a zero byte."""
    instrument_at, table_at, sequences_at, sound_at = 4, 0x20, 0x40, 0x80
    tune = bytearray(0xA0)
    tune[0:4] = u16(table_at) + u16(sequences_at)
    for index in range(8):
        tune[table_at + index * 2:table_at + index * 2 + 2] = u16(sound_at)
    tune[sound_at:sound_at + 11] = bytes([MOD[0], CAR[0], MOD[1], CAR[1], MOD[2], CAR[2],
                                          MOD[3], CAR[3], MOD[4], CAR[4], FEEDBACK])
    sequence_at = 0x90
    tune[sequence_at:sequence_at + 6] = bytes([0x84, 0x41, 0x45, 0x48, 0x4C, 0])
    for channel in range(8):
        entry = sequences_at + channel * 4
        tune[entry:entry + 4] = u16(sequence_at) + u16(sequence_at)
    del instrument_at
    return xad(2, bytes(tune))


def rat_song():
    """rat: a 64-byte header, 256 orders from 0x40, instruments of 20 bytes from 0x140, the
    patterns (64 rows of 5-byte events per channel) at the paragraph the header names."""
    channels, pattern_at = 9, 0x200
    header = (b"RAT" + bytes([0x10]) + padded("fuzz", 32) + bytes([channels, 0, 1, 0, 1, 0, 1, 0,
                                                                   0, 0, 0, 0, 0x3F, 6])
              + bytes(12) + u16(pattern_at >> 4))
    tune = bytearray(pattern_at + 64 * channels * 5)
    tune[0:64] = header
    tune[0x40] = 0
    tune[0x140:0x140 + 20] = (u16(0x20AB) + bytes(2) + bytes([MOD[0], CAR[0], MOD[1], CAR[1],
                                                               MOD[2], CAR[2], MOD[3], CAR[3],
                                                               MOD[4], CAR[4], 0, 0, 0x3F])
                              + bytes(3))
    for row in range(64):
        for channel in range(channels):
            event = pattern_at + (row * channels + channel) * 5
            note = (0x40, 0x44, 0x47, 0x50)[row] if channel == 0 and row < 4 else 0xFF
            tune[event:event + 5] = bytes([note, 0 if note != 0xFF else 0xFF, 0xFF, 0xFF, 0])
    return xad(5, bytes(tune))


def lds_song():
    """LOUDNESS: header (mode, timer divisor, tempo, pattern length, channel delays), one
    sound of 46 bytes, one position of 9 channels, then pattern words (note << 8 | sound,
    0x80xx waits)."""
    sound = (bytes([MOD[0], MOD[1], MOD[2], MOD[3], MOD[4], CAR[0], CAR[1], CAR[2], CAR[3],
                    CAR[4], FEEDBACK]) + bytes(10) + bytes(12) + u16(0) + u16(0)
             + bytes([0]) + u16(0) + bytes(6))
    positions = b"".join(u16(0) + bytes([0]) if channel == 0 else u16(20) + bytes([0])
                         for channel in range(9))
    words = [0x3000, 0x8003, 0x3400, 0x8003, 0x3700, 0x8003, 0x3C00, 0x8003] + [0x800F] * 3
    return (bytes([0]) + u16(11932) + bytes([3, 16]) + bytes(9) + bytes([0]) + u16(1) + sound
            + u16(1) + positions + u16(0) + b"".join(u16(w) for w in words))


def dro_song():
    """DOSBox Raw OPL 0.1: header, then register pairs and delays (0x00 n: n + 1 ms)."""
    writes = bytes([0x20, MOD[0], 0x23, CAR[0], 0x40, MOD[1], 0x43, CAR[1], 0x60, MOD[2],
                    0x63, CAR[2], 0x80, MOD[3], 0x83, CAR[3], 0xC0, FEEDBACK])
    for low, high in ((0x81, 0x31), (0xB0, 0x31), (0xCA, 0x31)):
        writes += bytes([0xA0, low, 0xB0, high, 0x00, 99, 0xB0, high & 0x1F, 0x00, 9])
    tag = b"\xff\xff\x1a" + b"fuzz\0"
    return (b"DBRAWOPL" + struct.pack("<I", 0x10000) + struct.pack("<I", 400)
            + struct.pack("<I", len(writes)) + bytes([0, 0, 0, 0]) + writes + tag)


def cmfmacsopera_song():
    """SoundFX Macs Opera CMF: "A.H.", 99 orders (99 ends), patterns, speed, rhythm mode,
    instruments of 28 words and a 13-byte name, then 6-byte events (0xFF ends a pattern)."""
    orders = [0, 99] + [99] * 97
    instrument = [0, 1, 4, 15, 7, 1, 2, 4, 16, 0, 0, 0, 1,
                  0, 1, 0, 15, 7, 1, 2, 4, 0, 0, 0, 0, 0, 0, 0]
    events = b"".join(bytes([row, 0, 48 + row * 4, 1, 127, 0]) for row in range(4))
    return (b"A.H.\0" + b"".join(u16(order) for order in orders) + u16(1) + u16(1) + u16(0)
            + u16(1) + b"".join(u16(value) for value in instrument) + padded("organ", 13)
            + events + bytes([0xFF]))


ADPLUG_SONGS = {
    "adtrack": {"tracker": adtrack_song}, "bam": {"notes": bam_song}, "dfm": {"notes": dfm_song},
    "hsp": {"notes": hsp_song}, "mad": {"notes": mad_song}, "mkj": {"notes": mkj_song},
    "cff": {"unpacked": cff_song}, "dmo": {"literal_blocks": dmo_song}, "fmc": {"notes": fmc_song},
    "mtk": {"fills_and_literals": mtk_song}, "sa2": {"version_9": sa2_song},
    "hybrid": {"notes": hybrid_song}, "hyp": {"notes": hyp_song}, "psi": {"notes": psi_song},
    "rat": {"notes": rat_song}, "lds": {"notes": lds_song}, "dro": {"version_0_1": dro_song},
    "cmfmacsopera": {"notes": cmfmacsopera_song},
}

# Companion files the loader fuzzer copies beside each song (OPALSONG_ADPLUG_COMPANIONS).
ADPLUG_COMPANIONS = {"adtrack.ins": adtrack_instruments}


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
    for family, songs in ADPLUG_SONGS.items():
        folder = ROOT / f"adplug_loaders-{family}"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, make in songs.items():
            (folder / name).write_bytes(make())
    folder = ROOT / "adplug_companions"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, make in ADPLUG_COMPANIONS.items():
        (folder / name).write_bytes(make())
    print(f"adplug_loaders: {len(ADPLUG_SONGS)} families' songs, {len(ADPLUG_COMPANIONS)} companions")


if __name__ == "__main__":
    main()
