#!/usr/bin/python3
"""Both plug-ins in jalv (its console front end) on a JACK server of the
test's own (dummy driver, 48 kHz, 512 frames), started and stopped here.

For each plug-in: load it with a control set on the command line, wait for
the latency it reports (jalv's "monitors"), change Mode and Drive through
jalv's console and wait for the new latencies, then close the console. Then a saved state (the chunk aaxhost --save-state writes, in the
state directory layout jalv -l reads) is loaded in a second run and its
exciter latency appears; a state whose chunk is one byte short is refused
with the plug-in's line through jalv's log, and jalv goes on. Every run must
exit 0 with no error line but the one expected.

  lv2_jalv_check.py --bundle DIR --aaxhost EXE --module AAXPLUGIN

Every wait is for a condition, with a generous deadline.
"""

import argparse
import base64
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True

STEREO = "https://marlowfen.example/lv2/kestrine/stereo"
MONO = "https://marlowfen.example/lv2/kestrine/mono"
STATE_KEY = "https://marlowfen.example/lv2/kestrine#state"
DEADLINE = 60.0
FAILURES = []


def fail(text):
    FAILURES.append(text)
    print("FAIL: " + text)


class Jack:
    """jackd on the dummy driver under a server name of this run's own."""

    def __init__(self):
        self.name = "kestrine-lv2-%d" % os.getpid()
        self.env = dict(os.environ, JACK_DEFAULT_SERVER=self.name, JACK_NO_AUDIO_RESERVATION="1")
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(["jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512"],
                                     env=self.env, stdout=self.log, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            if self.proc.poll() is not None:
                break
            r = subprocess.run(["jack_wait", "-c"], env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True, timeout=DEADLINE)
            if r.stdout.strip() == "running":
                return
            time.sleep(0.1)
        self.log.seek(0)
        raise RuntimeError("jackd did not start: " + self.log.read().decode(errors="replace")[-500:])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=DEADLINE)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Jalv:
    """One jalv console run; its output lines arrive on a queue."""

    def __init__(self, args, env):
        # Line-buffered: jalv prints with stdio, block-buffered into a pipe.
        self.proc = subprocess.Popen(["stdbuf", "-oL", "jalv"] + args, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.err = []
        self.seen = []
        threading.Thread(target=self._read, args=(self.proc.stdout, self.lines.put), daemon=True).start()
        self.err_thread = threading.Thread(target=self._read, args=(self.proc.stderr, self.err.append), daemon=True)
        self.err_thread.start()

    @staticmethod
    def _read(stream, sink):
        for line in stream:
            sink(line.rstrip("\n"))

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def wait_for(self, command, pattern, what):
        """Sends command (jalv's "controls" or "monitors") again and again
        until a line of its answer matches pattern (a regex), within the
        deadline; the values come from the running plug-in."""
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end and self.proc.poll() is None:
            self.send(command)
            answered = time.monotonic() + 0.25
            while time.monotonic() < answered:
                try:
                    line = self.lines.get(timeout=0.05)
                except queue.Empty:
                    continue
                self.seen.append(line)
                if re.search(pattern, line):
                    return True
        fail("%s: no line matching %r; last output %s; errors %s" % (what, pattern, self.seen[-5:], self.err[-5:]))
        return False

    def close(self, what, expected_errors=()):
        self.proc.stdin.close()
        try:
            rc = self.proc.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            rc = self.proc.wait()
            fail("%s: jalv did not quit" % what)
        self.err_thread.join(timeout=DEADLINE)
        if rc != 0:
            fail("%s: jalv exited %d (%s)" % (what, rc, self.err[-5:]))
        for line in self.err:
            if re.search(r"error|warning|fail|crash", line, re.I) and not any(e in line for e in expected_errors):
                fail("%s: jalv said: %s" % (what, line))
        for e in expected_errors:
            if not any(e in line for line in self.err):
                fail("%s: expected a line with %r, got %s" % (what, e, self.err))


def write_state(folder, uri, chunk, ports):
    """A state directory as jalv -l reads it: manifest.ttl and state.ttl."""
    os.makedirs(folder, exist_ok=True)
    prefixes = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n")
    with open(os.path.join(folder, "manifest.ttl"), "w") as f:
        f.write(prefixes + "<state.ttl>\n  a pset:Preset ;\n  lv2:appliesTo <%s> ;\n"
                "  rdfs:seeAlso <state.ttl> .\n" % uri)
    port_text = " ,\n".join('    [ lv2:symbol "%s" ; pset:value %s ]' % (s, v) for s, v in ports)
    with open(os.path.join(folder, "state.ttl"), "w") as f:
        f.write(prefixes + "<>\n  a pset:Preset ;\n  lv2:appliesTo <%s> ;\n  lv2:port\n%s ;\n"
                "  state:state [\n    <%s> \"%s\"^^xsd:base64Binary\n  ] .\n"
                % (uri, port_text, STATE_KEY, base64.b64encode(chunk).decode()))


def saved_chunk(args, work):
    """What aaxhost render --save-state writes for Mode=Exciter, Drive=6."""
    src = os.path.join(work, "silence.wav")
    import struct
    data = b"\0" * 4 * 2 * 64
    with open(src, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 3, 2, 48000, 48000 * 8, 8, 32) + b"data" + struct.pack("<I", len(data)))
        f.write(data)
    state = os.path.join(work, "state.bin")
    subprocess.run([args.aaxhost, "render", args.module, src, os.path.join(work, "out.wav"), "--set", "Mode=Exciter",
                    "--set", "Drive=6", "--save-state", state], check=True, timeout=DEADLINE,
                   stdout=subprocess.DEVNULL)
    with open(state, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--aaxhost", required=True)
    parser.add_argument("--module", required=True)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="kestrine-jalv-")
    lv2 = os.path.join(work, "lv2")
    os.makedirs(lv2)
    os.symlink(os.path.abspath(args.bundle), os.path.join(lv2, "Kestrine.lv2"))
    jack = Jack()
    try:
        env = dict(jack.env, LV2_PATH=lv2)
        for uri in (STEREO, MONO):
            run = Jalv(["-c", "drive=3", uri], env)
            if run.wait_for("monitors", r"latency = 60\.0", uri + " starts"):
                run.send("set mode 1")
                if run.wait_for("monitors", r"latency = 88\.0", uri + " in exciter mode"):
                    run.send("set drive 30")
                    run.send("set mode 0")
                    run.wait_for("monitors", r"latency = 60\.0", uri + " back in saturator mode")
            run.close(uri)

        chunk = saved_chunk(args, work)
        ports = [("mode", "1.0"), ("drive", "6.0")]
        good = os.path.join(work, "good")
        write_state(good, STEREO, chunk, ports)
        run = Jalv(["-l", good], env)
        if run.wait_for("monitors", r"latency = 88\.0", "restored state"):
            run.wait_for("controls", r"drive = 6\.0", "restored state's drive")
        run.close("restored state")

        bad = os.path.join(work, "bad")
        write_state(bad, STEREO, chunk[:-1], ports)
        run = Jalv(["-l", bad], env)
        # The port values still apply (the host sets them); only the chunk is refused.
        run.wait_for("monitors", r"latency = 88\.0", "state of the wrong length")
        run.close("state of the wrong length", expected_errors=("state refused",))
    finally:
        jack.stop()
        shutil.rmtree(work)
    if FAILURES:
        return 1
    print("jalv: every check holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
