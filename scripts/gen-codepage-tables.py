#!/usr/bin/env python3
"""Writes platform/posix/codepage_tables.h, the tables of the native
code-page service:

- the code points of 1252's bytes 0x80-0x9F, from Python's cp1252 codec (the
  five bytes it leaves undefined stand for themselves, as Windows maps them);
- the case mappings of 932's double-byte characters, as runs: a character
  maps as msvcrt maps it, through Unicode and back: decoded by Python's cp932
  codec, upper- or lower-cased, encoded by iconv's CP932. So the duplicate
  codes of the vendor rows fold onto the codes Windows prefers: standard
  rows, then NEC's row 13, then IBM's extensions. (Python's cp932 encoder
  prefers NEC's copies of IBM's extensions instead, which msvcrt does not.)
- the code points of 932's double-byte characters, from Python's cp932
  codec, whose table is Windows' own: duplicates decode to one code point,
  and a code without a character to U+30FB, as Windows reads it;
- the upper-casing of the code points those characters reach, as runs: the
  simple upper-case mapping of Unicode, which is Windows' own for them.

Run from anywhere; the build uses the checked-in output and needs neither
Python nor iconv.
"""
import os
import subprocess
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform", "posix", "codepage_tables.h")

UPPER, LOWER = 1, 2
DIRECTION_NAMES = {UPPER: "kUpper", LOWER: "kLower", UPPER | LOWER: "kBoth"}


def cp1252_high():
    points = []
    for byte in range(0x80, 0xA0):
        try:
            points.append(ord(bytes([byte]).decode("cp1252")))
        except UnicodeDecodeError:
            points.append(byte)
    return points


def is_lead(byte):
    return 0x81 <= byte <= 0x9F or 0xE0 <= byte <= 0xFC


# Double-byte characters are numbered by lead and trail (188 trails a lead,
# 0x7F excluded); the service walks runs in that numbering.
def ordinal(code):
    lead, trail = code >> 8, code & 0xFF
    lead_index = lead - 0x81 if lead < 0xA0 else lead - 0xC1
    trail_index = trail - 0x40 if trail < 0x7F else trail - 0x41
    return lead_index * 188 + trail_index


def double_byte_codes():
    for lead in range(0x81, 0x100):
        if not is_lead(lead):
            continue
        for trail in range(0x40, 0xFD):
            if trail != 0x7F:
                yield lead << 8 | trail


def decoded(code):
    try:
        return bytes([code >> 8, code & 0xFF]).decode("cp932")
    except UnicodeDecodeError:
        return None


def cased(char, direction):
    return char.upper() if direction == UPPER else char.lower()


def encode_932(chars):
    """Each of chars encoded by iconv, or None where it has no code."""
    text = "\n".join(chars) + "\n"
    result = subprocess.run(["iconv", "-c", "-f", "UTF-8", "-t", "CP932"], input=text.encode("utf-8"),
                            stdout=subprocess.PIPE, check=False)
    lines = result.stdout.split(b"\n")[:len(chars)]
    if len(lines) != len(chars):
        sys.exit("iconv gave %d lines for %d characters" % (len(lines), len(chars)))
    return {char: line or None for char, line in zip(chars, lines)}


def mappings_932():
    """(code, direction) -> the code it maps to, where that is another."""
    wanted = {}
    for code in double_byte_codes():
        char = decoded(code)
        if char is None:
            continue
        for direction in (UPPER, LOWER):
            wanted[code, direction] = cased(char, direction)
    # Unchanged characters too: the round trip can move a code of its own.
    encoded = encode_932(sorted(set(wanted.values())))
    result = {}
    for (code, direction), char in wanted.items():
        line = encoded[char]
        if line is None or len(line) != 2:
            continue
        target = line[0] << 8 | line[1]
        if target != code:
            result[code, direction] = target
    return result


def case_runs_932():
    mappings = mappings_932()
    runs = []  # [first, count, target, direction]
    for direction in (UPPER, LOWER):
        last = None
        for code in double_byte_codes():
            target = mappings.get((code, direction))
            if target is None:
                last = None
                continue
            if (last and ordinal(code) == ordinal(last[0]) + last[1]
                    and ordinal(target) == ordinal(last[2]) + last[1]):
                last[1] += 1
            else:
                last = [code, 1, target, direction]
                runs.append(last)
    # A run both directions share is written once.
    merged = {}
    for first, count, target, direction in runs:
        key = (first, count, target)
        merged[key] = merged.get(key, 0) | direction
    return sorted((first, count, target, direction) for (first, count, target), direction in merged.items())


# What Windows reads for a code of 932 that has no character.
DEFAULT_932 = 0x30FB


def unicode_932():
    """The code point of every double-byte code, by ordinal."""
    points = []
    for code in double_byte_codes():
        assert ordinal(code) == len(points)
        char = decoded(code)
        points.append(ord(char) if char is not None else DEFAULT_932)
    return points


def upper_runs_932(points):
    """[first, count, target]: the code points 932 reaches whose upper case
    is another one code point, in runs of consecutive points."""
    runs = []
    for point in sorted(set(points)):
        upper = chr(point).upper()
        if upper == chr(point):
            continue
        if len(upper) != 1:
            sys.exit("U+%04X has no simple upper case" % point)
        target = ord(upper)
        last = runs[-1] if runs else None
        if last and point == last[0] + last[1] and target == last[2] + last[1]:
            last[1] += 1
        else:
            runs.append([point, 1, target])
    return runs


def main():
    high = cp1252_high()
    runs = case_runs_932()
    points = unicode_932()
    upper_runs = upper_runs_932(points)
    lines = [
        "// Generated by scripts/gen-codepage-tables.py from Python's cp1252 and cp932",
        "// codecs and iconv's CP932. Do not edit; run the script again.",
        "#pragma once",
        "#include <cstdint>",
        "",
        "namespace plat::posix::tables {",
        "",
        "// Laid out as generated: eight code points or one run to a line.",
        "// clang-format off",
        "// The code points of 1252's bytes 0x80-0x9F; undefined ones stand for themselves.",
        "constexpr uint16_t kCp1252High[32] = {",
    ]
    for row in range(0, 32, 8):
        lines.append("    " + " ".join("0x%04X," % point for point in high[row:row + 8]))
    lines += [
        "};",
        "",
        "enum Direction : unsigned char { kUpper = 1, kLower = 2, kBoth = 3 };",
        "",
        "// count characters from first, in the lead-and-trail numbering, map in",
        "// direction to the characters from target on.",
        "struct CaseRun {",
        "  uint16_t first;",
        "  uint16_t count;",
        "  uint16_t target;",
        "  Direction direction;",
        "};",
        "",
        "// The case mappings of 932's double-byte characters.",
        "constexpr CaseRun kCaseRuns932[] = {",
    ]
    for first, count, target, direction in runs:
        lines.append("    {0x%04X, %d, 0x%04X, %s}," % (first, count, target, DIRECTION_NAMES[direction]))
    lines += [
        "};",
        "",
        "// The code points of 932's double-byte characters, in the lead-and-trail",
        "// numbering; 0x%04X where a code has no character." % DEFAULT_932,
        "constexpr uint16_t kUnicode932[%d] = {" % len(points),
    ]
    for row in range(0, len(points), 8):
        lines.append("    " + " ".join("0x%04X," % point for point in points[row:row + 8]))
    lines += [
        "};",
        "",
        "// count code points from first map to the upper-case ones from target on.",
        "struct UpperRun {",
        "  uint16_t first;",
        "  uint16_t count;",
        "  uint16_t target;",
        "};",
        "",
        "// The upper-casing of the code points of kUnicode932.",
        "constexpr UpperRun kUpperRuns932[] = {",
    ]
    for first, count, target in upper_runs:
        lines.append("    {0x%04X, %d, 0x%04X}," % (first, count, target))
    lines += ["};", "// clang-format on", "", "}  // namespace plat::posix::tables", ""]
    with open(OUT, "w", newline="\n") as out:
        out.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
