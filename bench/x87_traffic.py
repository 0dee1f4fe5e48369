#!/usr/bin/env python3
"""Counts the instructions that a program executes, and among them the x87
operations and the 80-bit loads and stores (fldt, fstpt), from a callgrind
profile made with --dump-instr=yes.

Usage: x87_traffic.py PROGRAM CALLGRIND_OUT [DIVISOR]

Prints the totals (divided by DIVISOR, for example the number of model
builds that the program made) of: all instructions (of every object, the C
library's elementary functions included), and of the program's own code the
x87 instructions and the 80-bit loads (fldt) and stores (fstpt, fstt). The
program must be linked without PIE, so that its addresses are those of
objdump. Example, for 20,000 model builds (bench/build_model.cpp, built
without PIE as build/bench/build_model):

    valgrind --tool=callgrind --dump-instr=yes --dump-line=no \\
        --callgrind-out-file=cg.out build/bench/build_model 20000
    python3 bench/x87_traffic.py build/bench/build_model cg.out 20000
"""
import re
import subprocess
import sys


def mnemonics(program):
    """Address -> mnemonic of every instruction of the program's text."""
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", program], capture_output=True, text=True,
                         check=True).stdout
    table = {}
    line_re = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)")
    for line in out.splitlines():
        m = line_re.match(line)
        if m:
            table[int(m.group(1), 16)] = m.group(2)
    return table


def costs(profile, wanted_object):
    """Address -> executed count of the instructions of the given object, and
    the total count of every object (callgrind's summary)."""
    counts = {}
    objects = {}
    address = 0
    in_object = False
    after_call = False
    total = 0
    for line in open(profile):
        line = line.rstrip("\n")
        if line.startswith("summary:"):
            total = int(line.split()[1])
            continue
        if line.startswith(("ob=", "cob=")):
            key, _, rest = line.partition("=")
            m = re.match(r"\((\d+)\)(?: (.*))?", rest)
            name = rest
            if m:
                if m.group(2):
                    objects[m.group(1)] = m.group(2)
                name = objects.get(m.group(1), "")
            if key == "ob":
                in_object = name.endswith(wanted_object)
            continue
        if line.startswith("calls="):
            after_call = True  # the next cost line is the call's, not an instruction's
            continue
        if not line or not (line[0].isdigit() or line[0] in "+-*"):
            continue
        fields = line.split()
        address = position(fields[0], address)
        if after_call:
            after_call = False
            continue
        if in_object and len(fields) > 1:
            counts[address] = counts.get(address, 0) + int(fields[1])
    return counts, total


def position(field, previous):
    if field.startswith("+"):
        return previous + int(field[1:], 0)
    if field.startswith("-"):
        return previous - int(field[1:], 0)
    if field == "*":
        return previous
    return int(field, 0)


def main():
    program, profile = sys.argv[1], sys.argv[2]
    divisor = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    table = mnemonics(program)
    counts, total = costs(profile, program.split("/")[-1])
    x87 = loads = stores = 0
    for address, count in counts.items():
        name = table.get(address, "")
        if name.startswith("f"):
            x87 += count
        if name == "fldt":
            loads += count
        if name in ("fstpt", "fstt"):
            stores += count
    print(f"instructions {total / divisor:.0f}")
    print(f"x87 instructions {x87 / divisor:.0f}")
    print(f"80-bit loads (fldt) {loads / divisor:.0f}")
    print(f"80-bit stores (fstpt) {stores / divisor:.0f}")


if __name__ == "__main__":
    main()
