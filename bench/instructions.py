#!/usr/bin/env python3
"""Instructions per circle (callgrind) of the full circle, the reference kernel and the Bishop call.

Runs build-release/bench/bench_engine under callgrind on the ratio benchmark of the given model and
slice count and counts only inside the loop of full circles, the loop of kernel circles and each
Bishop call (its list's copy outside), then divides by the circles.
Usage: bench/instructions.py [homogeneous|layered_wet] [10|50]
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

LOOPS = {"circle": "RunCircles", "kernel": "RunKernel", "bishop": "CallBishop"}


def main():
    model = sys.argv[1] if len(sys.argv) > 1 else "homogeneous"
    slices = sys.argv[2] if len(sys.argv) > 2 else "50"
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bench = os.path.join(root, "build-release", "bench", "bench_engine")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
        cmd += ["--toggle-collect=*%s*" % f for f in LOOPS.values()]
        cmd += [bench, "--benchmark_filter=BM_Ratio/%s/%s/" % (model, slices),
                "--benchmark_min_time=0.01", "--benchmark_format=json"]
        res = subprocess.run(cmd, capture_output=True, text=True, check=True)
        circles = {}
        for name, value in re.findall(r'"(circles(?:_kernel)?)": ([0-9.e+]+)', res.stdout):
            circles[name] = float(value)
        names, calls, incl = {}, collections.Counter(), collections.Counter()
        pending = None
        with open(out) as f:
            for line in f:
                m = re.match(r"(c?fn)=\((\d+)\)(?: (.*))?", line)
                if m:
                    kind, ident, name = m.groups()
                    if name:
                        names[ident] = name.strip()
                    pending = names[ident] if kind == "cfn" else None
                    continue
                m = re.match(r"calls=(\d+)", line)
                if m and pending:
                    calls[pending] += int(m.group(1))
                    continue
                if pending and re.match(r"[0-9+-]", line):
                    parts = line.split()
                    if len(parts) >= 2:
                        incl[pending] += int(parts[1])
                    pending = None
    per = {}
    for key, loop in LOOPS.items():
        for name in names.values():
            if loop in name and calls[name]:
                n = 1 if key == "bishop" else circles["circles_kernel" if key == "kernel" else "circles"]
                per[key] = incl[name] / calls[name] / n
    print("%s, %s slices: instructions per circle" % (model, slices))
    for key in LOOPS:
        print("  %-7s %9.0f" % (key, per.get(key, float("nan"))))
    print("  circle/kernel %.2f  circle/bishop %.2f" % (per["circle"] / per["kernel"],
                                                        per["circle"] / per["bishop"]))


if __name__ == "__main__":
    main()
