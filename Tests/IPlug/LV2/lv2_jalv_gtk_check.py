#!/usr/bin/python3
"""The editor in jalv's GTK front end (jalv.gtk3): its picture inside
jalv's window matches the editor's golden, and a drag on Drive made with
real pointer events reaches jalv's control port.

On an X server and a JACK server (dummy driver) of the test's own, jack_metro
clicks into the mono plug-in run by jalv.gtk3 --print-controls, which prints
the plug-in's output ports (jalv never prints its latency port, so the
latency cannot show a change; the gain reduction meter can). Once the
editor's window (580 x 250) is inside jalv's, its picture (read back from
the X server) must come to match GOLDEN, channel values within
PICTURE_TOLERANCE as the golden tests have it, before any signal arrives.
Then the clicks are connected, and once gr_left has been printed a while at
the default Drive (0 dB), the pointer (XTest, as a real mouse) drags the
Drive knob 100 pixels up; the gain reduction must then rise by more than
RISE dB over the highest value seen before the drag. The X server
is private so that no other window can take the pointer's events.

  lv2_jalv_gtk_check.py --bundle DIR

Exits 77 (skipped) without jalv.gtk3, Xvfb, jack_metro, libXtst, numpy or
PIL. Every
wait is for a condition, with a generous deadline.
"""

import argparse
import ctypes
import ctypes.util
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
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lv2_jalv_check import DEADLINE, Jack  # noqa: E402

MONO = "https://marlowfen.example/lv2/kestrine/mono"
EDITOR_SIZE = (580, 250)
DRIVE_KNOB = (80, 111)  # the knob's centre in the editor, in pixels
DRAG = 100  # pixels up
BASELINE_LINES = 20  # gr_left lines seen before the drag
RISE = 0.5  # dB
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Examples", "Kestrine", "Goldens",
                      "kestrine_editor_1x.png")
PICTURE_TOLERANCE = 4


class Xvfb:
    """An X server of this run's own; its number read from -displayfd."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()  # written once the server accepts clients
        if not number.isdigit():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=DEADLINE)


class Pointer:
    """The X server's pointer through XTest, and window lookup (libX11)."""

    def __init__(self, display):
        ul, vp = ctypes.c_ulong, ctypes.c_void_p
        self.x = x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.t = t = ctypes.CDLL("libXtst.so.6")
        x.XOpenDisplay.restype = vp
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ul
        x.XDefaultRootWindow.argtypes = [vp]
        x.XQueryTree.argtypes = [vp, ul, ctypes.POINTER(ul), ctypes.POINTER(ul),
                                 ctypes.POINTER(ctypes.POINTER(ul)), ctypes.POINTER(ctypes.c_uint)]
        x.XFree.argtypes = [vp]
        x.XTranslateCoordinates.argtypes = [vp, ul, ul, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ul)]
        x.XGetWindowAttributes.argtypes = [vp, ul, ctypes.c_void_p]
        x.XSync.argtypes = [vp, ctypes.c_int]
        x.XCloseDisplay.argtypes = [vp]
        t.XTestFakeMotionEvent.argtypes = [vp, ctypes.c_int, ctypes.c_int, ctypes.c_int, ul]
        t.XTestFakeButtonEvent.argtypes = [vp, ctypes.c_uint, ctypes.c_int, ul]
        # An X error (a window that went away between two requests) is
        # answered by the request's failure, not by the default handler's exit.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._handler = handler_type(lambda display, event: 0)
        x.XSetErrorHandler.argtypes = [handler_type]
        x.XSetErrorHandler(self._handler)
        self.d = x.XOpenDisplay(display.encode())
        if not self.d:
            raise RuntimeError("cannot open display " + display)
        self.root = x.XDefaultRootWindow(self.d)

    def _attributes(self, w):
        # XWindowAttributes: x, y, width, height lead; map_state is the int
        # at byte 92 (x86-64); the rest is ample room.
        attrs = (ctypes.c_int * 64)()
        if not self.x.XGetWindowAttributes(self.d, w, attrs):
            return None
        return attrs

    def _size(self, w):
        attrs = self._attributes(w)
        return (attrs[2], attrs[3]) if attrs else None

    def viewable(self, w):
        attrs = self._attributes(w)
        return bool(attrs) and attrs[23] == 2  # IsViewable

    def deepest_of_size(self, size):
        """The innermost window of that size (the editor's own, inside
        jalv's widgets of the same size), or None."""
        found = []

        def walk(w):
            ul = ctypes.c_ulong
            r, p, ch, n = ul(), ul(), ctypes.POINTER(ul)(), ctypes.c_uint()
            if not self.x.XQueryTree(self.d, w, ctypes.byref(r), ctypes.byref(p), ctypes.byref(ch), ctypes.byref(n)):
                return
            children = [ch[i] for i in range(n.value)]
            if ch:
                self.x.XFree(ch)
            for c in children:
                if self._size(c) == size:
                    found.append(c)
                walk(c)

        walk(self.root)
        return found[-1] if found else None

    def drag(self, window, x, y, dy):
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.d, window, self.root, x, y, ctypes.byref(rx), ctypes.byref(ry),
                                     ctypes.byref(child))
        t = self.t
        t.XTestFakeMotionEvent(self.d, -1, rx.value, ry.value, 0)
        t.XTestFakeButtonEvent(self.d, 1, 1, 0)
        for step in range(4, abs(dy) + 1, 4):
            t.XTestFakeMotionEvent(self.d, -1, rx.value, ry.value + (step if dy > 0 else -step), 0)
        t.XTestFakeButtonEvent(self.d, 1, 0, 0)
        self.x.XSync(self.d, 0)

    def picture(self, window, size):
        """The window's pixels as a height x width x 3 array (RGB)."""
        import numpy
        x = self.x
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        image = x.XGetImage(self.d, window, 0, 0, size[0], size[1], 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        # XImage: width, height, xoffset, format (ints), data (pointer) at 16,
        # then byte_order, bitmap_unit, bit order, pad, depth, bytes_per_line at 44.
        data = ctypes.c_void_p.from_address(image + 16).value
        depth = ctypes.c_int.from_address(image + 40).value
        stride = ctypes.c_int.from_address(image + 44).value
        pixels = ctypes.string_at(data, stride * size[1])
        self.x.XFree(ctypes.c_void_p(data))
        self.x.XFree(ctypes.c_void_p(image))
        if depth != 24 or stride < size[0] * 4:
            return None
        bgrx = numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(size[1], stride // 4, 4)[:, :size[0], :]
        return bgrx[:, :, [2, 1, 0]].astype(int)

    def close(self):
        self.x.XCloseDisplay(self.d)


def wait(condition, what):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError("timed out waiting for " + what)


def jack_ports(env):
    r = subprocess.run(["jack_lsp"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                       timeout=DEADLINE)
    return r.stdout.split("\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", required=True)
    args = parser.parse_args()
    for tool in ("jalv.gtk3", "Xvfb", "jack_metro", "jackd"):
        if not shutil.which(tool):
            print("SKIP: no " + tool)
            return 77
    if not ctypes.util.find_library("X11") or not ctypes.util.find_library("Xtst"):
        print("SKIP: no libX11 or libXtst")
        return 77
    try:
        import numpy
        from PIL import Image
    except ImportError:
        print("SKIP: no numpy or PIL")
        return 77
    golden = numpy.asarray(Image.open(GOLDEN).convert("RGB")).astype(int)

    work = tempfile.mkdtemp(prefix="kestrine-jalv-gtk-")
    procs = []
    xvfb = jack = pointer = None
    try:
        lv2 = os.path.join(work, "lv2")
        os.makedirs(lv2)
        os.symlink(os.path.abspath(args.bundle), os.path.join(lv2, "Kestrine.lv2"))
        xvfb = Xvfb()
        jack = Jack()
        env = dict(jack.env, LV2_PATH=lv2, DISPLAY=xvfb.display, HOME=work)
        name = "kestrine-gtk-%d" % os.getpid()
        procs.append(subprocess.Popen(["jack_metro", "-n", "metro", "-b", "300", "-a", "0.5"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        jalv = subprocess.Popen(["stdbuf", "-oL", "jalv.gtk3", "--print-controls", "--jack-name", name, "-x", MONO],
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, bufsize=1)
        procs.append(jalv)
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(l.rstrip("\n")) for l in jalv.stdout], daemon=True).start()

        wait(lambda: "metro:300_bpm" in jack_ports(env) and name + ":in" in jack_ports(env), "the JACK ports")
        pointer = Pointer(xvfb.display)
        editor = wait(lambda: pointer.deepest_of_size(EDITOR_SIZE), "the editor's window inside jalv's")
        wait(lambda: pointer.viewable(editor), "the editor's window to be shown")

        # The picture, in silence (the meters rest), as soon as it is drawn.
        off = {"why": None, "picture": None}

        def matches():
            picture = pointer.picture(editor, EDITOR_SIZE)
            if picture is None or picture.shape != golden.shape:
                off["why"] = "unreadable or %s" % (None if picture is None else picture.shape,)
                return False
            diff = numpy.abs(picture - golden)
            off["why"] = "%d channel values off by up to %d" % (int((diff > PICTURE_TOLERANCE).sum()),
                                                                 int(diff.max()))
            if (diff > PICTURE_TOLERANCE).any():
                off["picture"] = picture
                return False
            return True

        end = time.monotonic() + DEADLINE
        while not matches() and time.monotonic() < end:
            time.sleep(0.1)
        if not matches():
            saved = os.path.join(tempfile.gettempdir(), "kestrine-jalv-gtk-editor.png")
            if off["picture"] is not None:
                Image.fromarray(off["picture"].astype(numpy.uint8)).save(saved)
            print("FAIL: the editor inside jalv does not match %s: %s (picture: %s)" % (GOLDEN, off["why"], saved))
            return 1
        print("ok: the editor inside jalv matches its golden")

        subprocess.run(["jack_connect", "metro:300_bpm", name + ":in"], env=env, check=True, timeout=DEADLINE)

        seen = []

        def gain_reductions(count):
            end = time.monotonic() + DEADLINE
            while len(seen) < count and time.monotonic() < end and jalv.poll() is None:
                try:
                    line = lines.get(timeout=0.1)
                except queue.Empty:
                    continue
                m = re.match(r"gr_left = ([0-9.eE+-]+)$", line)
                if m:
                    seen.append(float(m.group(1)))
            return len(seen) >= count

        if not gain_reductions(BASELINE_LINES):
            raise RuntimeError("jalv printed %d gr_left lines, exit %s" % (len(seen), jalv.poll()))
        before = max(seen)
        pointer.drag(editor, DRIVE_KNOB[0], DRIVE_KNOB[1], -DRAG)
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end and max(seen) <= before + RISE and jalv.poll() is None:
            gain_reductions(len(seen) + 1)
        if max(seen) <= before + RISE:
            print("FAIL: gr_left stayed at most %.3f dB after the drag (%.3f before)" % (max(seen), before))
            return 1
        print("ok: the drag on Drive reached jalv: gr_left %.3f dB before, %.3f after" % (before, max(seen)))
        return 0
    finally:
        if pointer:
            pointer.close()
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=DEADLINE)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if jack:
            jack.stop()
        if xvfb:
            xvfb.stop()
        shutil.rmtree(work)


if __name__ == "__main__":
    sys.exit(main())
