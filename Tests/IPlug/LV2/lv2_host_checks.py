#!/usr/bin/python3
"""The LV2 bundle checked by hosts and tools we did not write.

  lv2_host_checks.py validate --bundle DIR
      lv2_validate (sord_validate with the LV2 vocabularies) on every .ttl
      file of the bundle: no error and no warning.
  lv2_host_checks.py exports --bundle DIR
      the module's dynamic symbol table defines lv2_descriptor and nothing
      else (nm -D).
  lv2_host_checks.py info --bundle DIR
      lv2info on both plug-ins: the eleven controls with their ranges, units
      and kinds, the host's bypass, the latency and meter ports, and the
      fifteen presets, whose values (read back with sordi) are the effect's
      factory presets.
  lv2_host_checks.py apply --bundle DIR --aaxhost EXE --module AAXPLUGIN
      lv2apply renders a synthesised signal through the stereo and the mono
      plug-in at three settings; every output is bit-identical to aaxhost's
      render of the AAX module with the same settings and block size
      (lv2apply runs the plug-in one frame per call: --block 1).

Exits 0 when every check holds, 1 otherwise (each failure on one line).
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

STEREO = "https://marlowfen.example/lv2/kestrine/stereo"
MONO = "https://marlowfen.example/lv2/kestrine/mono"

# symbol: (name, minimum, maximum, default, kind, unit)
CONTROLS = {
    "bypass": ("Bypass", 0, 1, 0, "toggled", None),
    "drive": ("Drive", -10, 30, 0, None, "db"),
    "low_trim": ("LowTrim", -10, 10, 0, None, "db"),
    "high_trim": ("HighTrim", -10, 10, 0, None, "db"),
    "io_trim": ("IOTrim", -10, 10, 0, None, "db"),
    "low_eq": ("LowEQ", 100, 500, 150, "logarithmic", "hz"),
    "high_eq": ("HighEQ", 500, 3000, 1500, "logarithmic", "hz"),
    "mode": ("Mode", 0, 1, 0, "enumeration", None),
    "hpf": ("HPF", 100, 5000, 3000, "logarithmic", "hz"),
    "mix": ("Mix", -20, 10, 0, None, "db"),
    "solo": ("Solo", 0, 1, 0, "enumeration", None),
}
ORDER = ["bypass", "drive", "low_trim", "high_trim", "io_trim", "low_eq", "high_eq", "mode", "hpf", "mix", "solo"]

# The effect's fifteen factory presets: the values each one names (the rest
# keep their defaults). The odd IOTrim values are single-precision constants.
def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]

PRESETS = {
    "Default": {},
    "JustaTouch": dict(drive=-10, low_trim=-1, high_trim=1, low_eq=500, high_eq=500, io_trim=0),
    "SummingBus": dict(drive=0, low_trim=-1, high_trim=1, low_eq=500, high_eq=500, io_trim=1),
    "TransientSupp": dict(drive=4, low_trim=-10, high_trim=10, low_eq=500, high_eq=500, io_trim=1),
    "HotMastr1": dict(drive=5.5, low_trim=-4, high_trim=1, low_eq=200, high_eq=2000, io_trim=f32(1.8)),
    "HotMastr2": dict(drive=7, low_trim=-3, high_trim=1, low_eq=200, high_eq=2000, io_trim=3),
    "HotMastr3": dict(drive=8.5, low_trim=-5, high_trim=2, low_eq=300, high_eq=1500, io_trim=f32(2.6)),
    "HotVox": dict(drive=11, low_trim=-3, high_trim=4, low_eq=300, high_eq=1500, io_trim=f32(4.6)),
    "HotSnare": dict(drive=15, low_trim=4, high_trim=0, low_eq=300, high_eq=1000, io_trim=4),
    "HotKick": dict(drive=12, low_trim=-4, high_trim=-4, low_eq=200, high_eq=1000, io_trim=3.5),
    "HotBass": dict(drive=12, low_trim=-5, high_trim=4, low_eq=300, high_eq=1200, io_trim=f32(4.6)),
    "MixExciter": dict(drive=10, low_trim=-6, high_trim=6, low_eq=300, high_eq=1000, mode=1, mix=0, hpf=3000,
                       io_trim=f32(-1.2)),
    "MVoxExciter": dict(drive=11, low_trim=-6, high_trim=4, low_eq=300, high_eq=2500, mode=1, mix=2, hpf=1200,
                        io_trim=-0.5),
    "FVoxExciter": dict(drive=14, low_trim=-6, high_trim=6, low_eq=300, high_eq=2000, mode=1, mix=3, hpf=2000,
                        io_trim=-1),
    "KickExciter": dict(drive=9, low_trim=-6, high_trim=6, low_eq=300, high_eq=1000, mode=1, mix=4, hpf=1000,
                        io_trim=f32(-0.2)),
}

# lv2apply settings (symbol, port value, the value as aaxhost --set takes it).
SETTINGS = [
    ("defaults", []),
    ("hot drive with trims",
     [("drive", "24", "24"), ("low_trim", "-4", "-4"), ("high_trim", "6", "6"), ("io_trim", "-3.5", "-3.5")]),
    ("exciter with solo",
     [("mode", "1", "Exciter"), ("solo", "1", "Solo"), ("hpf", "1500", "1500"), ("mix", "4", "4"),
      ("drive", "12", "12")]),
]

FAILURES = []


def fail(text):
    FAILURES.append(text)
    print("FAIL: " + text)


def lv2_env(bundle):
    """LV2_PATH holding only this bundle (a folder with a link to it)."""
    folder = tempfile.mkdtemp(prefix="kestrine-lv2-")
    os.symlink(os.path.abspath(bundle), os.path.join(folder, "Kestrine.lv2"))
    env = dict(os.environ, LV2_PATH=folder)
    return env, folder


def run(cmd, env=None):
    return subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)


def check_validate(args):
    ttl = sorted(os.path.join(args.bundle, f) for f in os.listdir(args.bundle) if f.endswith(".ttl"))
    if len(ttl) != 3:
        fail("expected manifest.ttl, Kestrine.ttl and presets.ttl, found %s" % ttl)
    r = run(["lv2_validate"] + ttl)
    out = r.stdout + r.stderr
    for line in out.splitlines():
        if re.search(r"\b(error|warning)\b", line, re.I) and "Found 0 errors" not in line:
            fail("lv2_validate: " + line.strip())
    if r.returncode != 0:
        fail("lv2_validate exited %d" % r.returncode)
    if "Found 0 errors" not in out:
        fail("lv2_validate did not report 0 errors: " + out[-300:])


def check_exports(args):
    r = run(["nm", "-D", "--defined-only", os.path.join(args.bundle, "Kestrine.so")])
    names = sorted(line.split()[-1] for line in r.stdout.splitlines() if line.strip())
    if r.returncode != 0 or names != ["lv2_descriptor"]:
        fail("exports: %s (nm exit %d)" % (names, r.returncode))


def parse_ports(text):
    """lv2info's port blocks as {index: {field: [values]}}."""
    ports = {}
    current = None
    field = None
    for line in text.splitlines():
        m = re.match(r"\tPort (\d+):", line)
        if m:
            current = ports.setdefault(int(m.group(1)), {})
            continue
        if current is None:
            continue
        m = re.match(r"\t\t(\w[\w ]*):\s*(.*)", line)
        if m:
            field = m.group(1)
            current.setdefault(field, [])
            if m.group(2):
                current[field].append(m.group(2).strip())
        elif re.match(r"\t\t\t?\s+\S", line) and field:
            current[field].append(line.strip())
    return ports


def check_info(args):
    env, folder = lv2_env(args.bundle)
    try:
        for uri, channels in ((STEREO, 2), (MONO, 1)):
            r = run(["lv2info", uri], env)
            if r.returncode != 0 or uri not in r.stdout:
                fail("lv2info %s: exit %d %s" % (uri, r.returncode, r.stderr.strip()[:200]))
                continue
            if "error" in r.stderr.lower():
                fail("lv2info %s reports: %s" % (uri, r.stderr.strip()[:200]))
            ports = parse_ports(r.stdout)
            if len(ports) != 11 + 4 + 2 * channels:
                fail("%s: %d ports, expected %d" % (uri, len(ports), 15 + 2 * channels))
            for index, symbol in enumerate(ORDER):
                p = ports.get(index, {})
                name, lo, hi, default, kind, unit = CONTROLS[symbol]
                types = " ".join(p.get("Type", []))
                if "InputPort" not in types or "ControlPort" not in types:
                    fail("%s port %d is not an input control: %s" % (uri, index, types))
                got = (p.get("Symbol", [""])[0], p.get("Name", [""])[0])
                if got != (symbol, name):
                    fail("%s port %d: symbol/name %s, expected %s" % (uri, index, got, (symbol, name)))
                for field, want in (("Minimum", lo), ("Maximum", hi), ("Default", default)):
                    value = float(p.get(field, ["nan"])[0])
                    if value != want:
                        fail("%s %s: %s %s, expected %s" % (uri, symbol, field, value, want))
                props = " ".join(p.get("Properties", []))
                if kind and kind not in props:
                    fail("%s %s: properties %r lack %s" % (uri, symbol, props, kind))
                if kind == "enumeration" and len(p.get("Scale Points", [])) != 2:
                    fail("%s %s: scale points %s" % (uri, symbol, p.get("Scale Points")))
            if "reported by port 12" not in r.stdout:
                fail("%s: the latency port is not port 12" % uri)
            enabled = ports.get(11, {})
            if enabled.get("Symbol") != ["enabled"]:
                fail("%s: port 11 is not the host's bypass: %s" % (uri, enabled))
            presets = re.search(r"\tPresets:\s*\n((?:\t\s+\S.*\n)+)", r.stdout)
            names = sorted(l.strip() for l in presets.group(1).splitlines()) if presets else []
            if names != sorted(PRESETS):
                fail("%s: presets %s" % (uri, names))
            audio = [i for i, p in ports.items() if "AudioPort" in " ".join(p.get("Type", []))]
            if len(audio) != 2 * channels:
                fail("%s: %d audio ports" % (uri, len(audio)))
        check_preset_values(args.bundle)
    finally:
        shutil.rmtree(folder)


def check_preset_values(bundle):
    """Every preset's port values as sordi reads presets.ttl."""
    r = run(["sordi", "-o", "ntriples", os.path.join(bundle, "presets.ttl")])
    if r.returncode != 0:
        fail("sordi: " + r.stderr.strip()[:200])
        return
    triples = []
    for line in r.stdout.splitlines():
        m = re.match(r'(\S+) <([^>]+)> (.+) \.$', line)
        if m:
            triples.append(m.groups())
    label = {s: o.split('"')[1] for s, p, o in triples if p.endswith("rdf-schema#label")}
    ports = {}
    for s, p, o in triples:
        if p.endswith("lv2core#port"):
            ports.setdefault(s, []).append(o)
    symbol = {s: o.split('"')[1] for s, p, o in triples if p.endswith("lv2core#symbol")}
    value = {s: float(o.split('"')[1]) for s, p, o in triples if p.endswith("presets#value")}
    found = {}
    for preset, nodes in ports.items():
        name = label.get(preset)
        found[name] = {symbol[n]: value[n] for n in nodes}
    if sorted(found) != sorted(PRESETS):
        fail("presets.ttl names %s" % sorted(found))
    for name, named in PRESETS.items():
        want = {s: float(CONTROLS[s][3]) for s in ORDER}
        want.update({s: float(v) for s, v in named.items()})
        if found.get(name) != want:
            fail("preset %s: %s, expected %s" % (name, found.get(name), want))


def write_wav(path, channels, frames, rate=48000):
    """32-bit float WAV of a synthesised mix: two tones and a decaying burst."""
    import math
    data = bytearray()
    for i in range(frames):
        t = i / rate
        burst = math.exp(-30.0 * (t % 0.25)) * math.sin(2 * math.pi * 97.0 * t)
        x = 0.45 * math.sin(2 * math.pi * 220.0 * t) + 0.25 * math.sin(2 * math.pi * 3300.0 * t) + 0.4 * burst
        for c in range(channels):
            data += struct.pack("<f", x if c == 0 else -0.6 * x + 0.1 * burst)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 3, channels, rate, rate * 4 * channels, 4 * channels, 32))
        f.write(b"data" + struct.pack("<I", len(data)) + bytes(data))


def read_samples(path):
    """(channels, format, sample bytes) of a WAV file."""
    with open(path, "rb") as f:
        blob = f.read()
    pos = 12
    fmt = None
    while pos + 8 <= len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        if cid == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", blob[pos + 8:pos + 24])
            if tag == 0xFFFE:
                tag = struct.unpack("<H", blob[pos + 32:pos + 34])[0]
            fmt = (tag, channels, bits)
        elif cid == b"data":
            return fmt, blob[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return fmt, b""


def check_apply(args):
    env, folder = lv2_env(args.bundle)
    work = tempfile.mkdtemp(prefix="kestrine-lv2apply-")
    try:
        for uri, channels in ((STEREO, 2), (MONO, 1)):
            src = os.path.join(work, "in%d.wav" % channels)
            write_wav(src, channels, 24000)
            for what, setting in SETTINGS:
                lv2out = os.path.join(work, "lv2.wav")
                aaxout = os.path.join(work, "aax.wav")
                cmd = ["lv2apply", "-i", src, "-o", lv2out]
                for symbol, v, _ in setting:
                    cmd += ["-c", symbol, v]
                r = run(cmd + [uri], env)
                if r.returncode != 0 or r.stderr.strip():
                    fail("lv2apply %s (%s): exit %d %s" % (what, uri, r.returncode, r.stderr.strip()[:200]))
                    continue
                cmd = [args.aaxhost, "render", args.module, src, aaxout, "--block", "1"]
                for symbol, _, v in setting:
                    cmd += ["--set", "%s=%s" % (CONTROLS[symbol][0], v)]
                r = run(cmd)
                if r.returncode != 0:
                    fail("aaxhost render %s: exit %d %s" % (what, r.returncode, r.stderr.strip()[:200]))
                    continue
                a, b = read_samples(lv2out), read_samples(aaxout)
                if a[0] != b[0] or a[0] is None:
                    fail("%s (%d ch): formats differ: lv2apply %s, aaxhost %s" % (what, channels, a[0], b[0]))
                elif len(a[1]) != 24000 * channels * a[0][2] // 8:
                    fail("%s (%d ch): %d bytes of samples" % (what, channels, len(a[1])))
                elif setting and a[1] == read_samples(src)[1]:
                    fail("%s (%d ch): the output is the input" % (what, channels))
                elif a[1] != b[1]:
                    first = next(i for i in range(len(a[1])) if a[1][i] != b[1][i])
                    fail("%s (%d ch): outputs differ from byte %d on" % (what, channels, first))
                else:
                    print("ok: %s, %d channel(s): bit-identical (format %s)" % (what, channels, a[0]))
    finally:
        shutil.rmtree(work)
        shutil.rmtree(folder)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=["validate", "exports", "info", "apply"])
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--aaxhost")
    parser.add_argument("--module")
    args = parser.parse_args()
    checks = {"validate": check_validate, "exports": check_exports, "info": check_info, "apply": check_apply}
    checks[args.check](args)
    if FAILURES:
        return 1
    print("%s: every check holds" % args.check)
    return 0


if __name__ == "__main__":
    sys.exit(main())
