#!/usr/bin/python3
"""The mono plug-in in a DAW run headless (its Lua session tool,
ardour7-lua, on the dummy audio backend), exported, and compared with
aaxhost rendering the same input with the same settings.

lv2_ardour_export.lua builds the session: the dummy backend's sine on
capture 1 feeds a dry track (master left) and a track with the plug-in
(master right), and two seconds of the master are exported as 32-bit float.
Per case the export must succeed, both channels must carry sound, the wet
one must differ from the dry one, and aaxhost's render of the dry channel
must line up with the wet one at lag 0 (the host compensates the latency the
plug-in reports, 60 frames in Saturator mode, 88 in Exciter) within
MAX_ERROR from SETTLE frames on. The two differ in history (the host ran the
plug-in before the export began, aaxhost starts from rest); the difference
dies out, but how soon depends on how long the host ran it before (from
about 1e-5 to none by the second second), so no stretch is required to be
bit-identical.

Exits 77 (skipped) when no ardour*-lua is installed.

  lv2_ardour_check.py --bundle DIR --aaxhost EXE --module AAXPLUGIN
"""

import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lv2_host_checks import read_samples  # noqa: E402

MONO = "https://marlowfen.example/lv2/kestrine/mono"
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lv2_ardour_export.lua")
RATE = 48000
FRAMES = 2 * RATE
SETTLE = 4096
MAX_ERROR = 1e-4  # absolute, on a sine of peak 0.126 (about -78 dB below it)
MAX_LAG = 256
# The tool itself (7.3) now and then dies by a signal, with its own bundled
# plug-ins as with this one (a corrupted heap freeing its export channels,
# or a crash during the export; valgrind finds nothing in this plug-in). A
# run that dies by a signal is made again, up to ATTEMPTS runs. So is one
# whose dry channel is silent: the tool's dummy backend now and then exports
# before its capture ports play, which says nothing of the plug-in (its
# channel takes the same input). Any other failure counts at once.
ATTEMPTS = 10
# The system export format "BWAV 32float Export" (a WAV of 32-bit floats).
FLOAT_FORMAT = "20b4ab09-6452-4cb3-bd66-b921cdbd2942"
PRESET = "5a7b0c1e-0d47-4b53-9a3f-6a1c2e0b7f11"
FAILURES = []

# (what, [(parameter name, port value, aaxhost's value)]); the names are the
# host's labels of the ports.
CASES = [
    ("defaults", []),
    ("hot drive", [("Drive", "12", "12")]),
    ("exciter, drive, trims, mix",
     [("Mode", "1", "Exciter"), ("Drive", "6", "6"), ("HighTrim", "3", "3"), ("IOTrim", "-2", "-2"),
      ("Mix", "-3", "-3")]),
]


def fail(text):
    FAILURES.append(text)
    print("FAIL: " + text)


def find_tool():
    for name in ("ardour7-lua", "ardour8-lua"):
        path = shutil.which(name)
        if path:
            return path, name.split("-")[0]
    found = sorted(glob.glob("/usr/bin/ardour*-lua"))
    return (found[-1], os.path.basename(found[-1]).split("-")[0]) if found else (None, None)


def write_preset(config, version):
    folder = os.path.join(config, version, "export")
    os.makedirs(folder)
    with open(os.path.join(folder, "kestrine-float.preset"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<ExportPreset id="%s" name="kestrine float">\n'
                '  <ExportFormat id="%s"/>\n'
                '  <ExportFilename>\n'
                '    <Folder relative="1" path="export"/>\n'
                '    <Field name="timespan" enabled="1"/>\n'
                '  </ExportFilename>\n'
                '</ExportPreset>\n' % (PRESET, FLOAT_FORMAT))


def write_mono(path, samples):
    data = struct.pack("<%df" % len(samples), *samples)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 3, 1, RATE, RATE * 4, 4, 32))
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def floats(path, channels):
    fmt, data = read_samples(path)
    if fmt != (3, channels, 32):
        return None, fmt
    return struct.unpack("<%df" % (len(data) // 4), data), fmt


def lag_error(wet, ref, lag):
    """The largest difference between wet and ref shifted by lag, from SETTLE on."""
    end = len(wet) - MAX_LAG
    return max(abs(wet[i] - ref[i + lag]) for i in range(SETTLE, end, 11))


def best_lag(wet, ref):
    """(largest difference, lag) of the lag in -MAX_LAG..MAX_LAG at which
    ref shifted lines up best with wet, from SETTLE on. Only a diagnosis: the
    input is a steady sine, so a whole period's lag can line up nearly as
    well as lag 0, and better when the host's history leaves a small
    difference at lag 0."""
    return min((lag_error(wet, ref, lag), lag) for lag in range(-MAX_LAG, MAX_LAG + 1))


def check_case(args, tool, env, work, index, what, settings):
    session = os.path.join(work, "session%d" % index)
    out = os.path.join(work, "out")
    latency = 88 if ("Mode", "1", "Exciter") in settings else 60
    cmd = [tool, SCRIPT, session, MONO, out, PRESET, str(latency)]
    cmd += ["%s=%s" % (name, port) for name, port, _ in settings]
    exported = os.path.join(out, "kestrine.wav")
    for attempt in range(1, ATTEMPTS + 1):
        shutil.rmtree(session, ignore_errors=True)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        r = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           stdin=subprocess.DEVNULL, timeout=600)
        if r.returncode < 0:
            print("note: %s: the tool died by signal %d (attempt %d of %d):\n%s"
                  % (what, -r.returncode, attempt, ATTEMPTS, r.stdout[-300:]))
            continue
        if r.returncode != 0 or "exported" not in r.stdout.splitlines() or not os.path.exists(exported):
            fail("%s: %s exit %d:\n%s" % (what, " ".join(cmd), r.returncode, r.stdout[-1500:]))
            return
        both, fmt = floats(exported, 2)
        if both is None or len(both) != 2 * FRAMES:
            fail("%s: the export is %s, %d samples" % (what, fmt, len(both or ())))
            return
        dry, wet = both[0::2], both[1::2]
        if max(map(abs, dry)) >= 0.01:
            break
        print("note: %s: the tool exported no input on the dry track (attempt %d of %d)"
              % (what, attempt, ATTEMPTS))
    else:
        fail("%s: no export with input in %d attempts" % (what, ATTEMPTS))
        return
    if max(map(abs, wet)) < 0.01:
        fail("%s: no sound from the plug-in (peaks %g dry, %g wet)" % (what, max(map(abs, dry)), max(map(abs, wet))))
        return
    if max(abs(a - b) for a, b in zip(dry[SETTLE:], wet[SETTLE:])) < 0.01:
        fail("%s: the plug-in's channel is the dry one" % what)
        return
    src, ref = os.path.join(work, "dry.wav"), os.path.join(work, "aaxhost.wav")
    write_mono(src, dry)
    cmd = [args.aaxhost, "render", args.module, src, ref]
    for name, _, value in settings:
        cmd += ["--set", "%s=%s" % (name, value)]
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)
    rendered, fmt = floats(ref, 1)
    if r.returncode != 0 or rendered is None:
        fail("%s: aaxhost render exit %d (%s) %s" % (what, r.returncode, fmt, r.stderr.strip()[:300]))
        return
    err = lag_error(wet, rendered, 0)
    if err > MAX_ERROR:
        best, lag = best_lag(wet, rendered)
        fail("%s: aaxhost's render differs by %.3g at lag 0 (want <= %g); it lines up best at lag %d (%.3g)"
             % (what, err, MAX_ERROR, lag, best))
        return
    tail = max(abs(a - b) for a, b in zip(wet[RATE:], rendered[RATE:FRAMES]))
    print("ok: %s: aaxhost's render lines up at lag 0, largest difference %.3g from frame %d on, "
          "%.3g in the second second" % (what, err, SETTLE, tail))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--aaxhost", required=True)
    parser.add_argument("--module", required=True)
    args = parser.parse_args()
    tool, version = find_tool()
    if not tool:
        print("SKIP: no ardour*-lua installed")
        return 77
    work = tempfile.mkdtemp(prefix="kestrine-ardour-")
    try:
        lv2 = os.path.join(work, "lv2")
        os.makedirs(lv2)
        os.symlink(os.path.abspath(args.bundle), os.path.join(lv2, "Kestrine.lv2"))
        home = os.path.join(work, "home")
        config = os.path.join(home, "config")
        write_preset(config, version)
        # Everything the tool writes (configuration, caches) stays in work.
        env = dict(os.environ, LV2_PATH=lv2, HOME=home, XDG_CONFIG_HOME=config,
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_DATA_HOME=os.path.join(home, "data"))
        runs = os.path.join(work, "runs")
        os.makedirs(runs)
        for index, (what, settings) in enumerate(CASES):
            check_case(args, tool, env, runs, index, what, settings)
    finally:
        shutil.rmtree(work)
    if FAILURES:
        return 1
    print("ardour: every check holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
