"""What the scenarios played in kite-app's X window share: an Xvfb of
their own, whose display reaches kite-app as DISPLAY (with
KITE_CONTENT_SCALE=1, so the window's pixels are the scene's points), and a
loopback server, on the port given as KITE_SCENARIO_INPUT_PORT, that sends
X events into the window named "Kite" the way the X server hands a player's
input to it, and reads back what the window shows. One command a line:

    key NAME        a key press; NAME is a key symbol ("a", "BackSpace", "Return")
    press X Y       the left button pressed at the window's pixel X, Y (y down)
    move X Y        the pointer moved there with the button held
    release X Y     the left button released there
    tap X Y         a press and a release
    grab NAME       what the window shows saved as documents/NAME.png (NAME
                    of lower-case letters, digits and "-"), as the player
                    sees it: what the game draws over its frames too

Each is answered "ok" once the X server has taken the events (XSync), so
they wait in kite-app's queue when the answer arrives; anything else is
answered "error ..." and sends nothing. The events go by XSendEvent through
libX11 (ctypes), the library the engine loads itself. Once kite-app has
ended, how many commands were sent is told.

An area's service.py runs main() with the work folder as its argument."""
import ctypes
import ctypes.util
import os
import re
import signal
import socket
import subprocess
import sys
import threading

import scenario_assets

KEY_PRESS, BUTTON_PRESS, BUTTON_RELEASE, MOTION_NOTIFY = 2, 4, 5, 6
KEY_PRESS_MASK, BUTTON_PRESS_MASK, BUTTON_RELEASE_MASK, POINTER_MOTION_MASK = 1 << 0, 1 << 2, 1 << 3, 1 << 6
BUTTON1, BUTTON1_MASK = 1, 1 << 8


class XInputEvent(ctypes.Structure):
    """The fields XKeyEvent, XButtonEvent and XMotionEvent share, then the
    key code or button (a motion's is_hint, 0, falls in its first byte)."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("detail", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("input", XInputEvent), ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, as far as its colour masks."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


ALL_PLANES, Z_PIXMAP = 0xFFFFFFFFFFFFFFFF, 2


def load_xlib():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                               ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                               ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    return x


class Window:
    """The top-level window named "Kite" on the display, found when first
    needed (kite-app has made it before its script runs)."""

    def __init__(self, x, display, documents):
        self.x, self.display, self.window, self.documents = x, display, 0, documents

    def find(self):
        root = self.x.XDefaultRootWindow(self.display)
        parent, children, count = ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.display, root, ctypes.byref(ctypes.c_ulong()), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return 0
        found = 0
        for i in range(count.value):
            name = ctypes.c_char_p()
            if self.x.XFetchName(self.display, children[i], ctypes.byref(name)) and name.value:
                if name.value == b"Kite":
                    found = children[i]
                self.x.XFree(name)
        if children:
            self.x.XFree(children)
        return found

    def found(self):
        if not self.window:
            self.window = self.find()
        return self.window

    def send(self, kind, mask, x=0, y=0, state=0, detail=0):
        if not self.found():
            return "error: no window named Kite"
        event = XEvent()
        e = event.input
        e.type, e.display, e.window, e.root = kind, self.display, self.window, self.x.XDefaultRootWindow(self.display)
        e.x, e.y, e.x_root, e.y_root, e.state, e.detail, e.same_screen = x, y, x, y, state, detail, 1
        self.x.XSendEvent(self.display, self.window, 0, mask, ctypes.byref(event))
        return None

    def grab(self, name):
        """Saves the window's pixels as documents/NAME.png; None, or the error."""
        if not self.found():
            return "error: no window named Kite"
        root, at_x, at_y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        width, height, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.x.XGetGeometry(self.display, self.window, ctypes.byref(root), ctypes.byref(at_x),
                                   ctypes.byref(at_y), ctypes.byref(width), ctypes.byref(height),
                                   ctypes.byref(border), ctypes.byref(depth)):
            return "error: the window has no size"
        image = self.x.XGetImage(self.display, self.window, 0, 0, width.value, height.value, ALL_PLANES, Z_PIXMAP)
        if not image:
            return "error: the window's pixels cannot be read"
        picture = image.contents
        # The pixels of a 24-bit TrueColor screen: 32-bit words, blue lowest.
        if (picture.bits_per_pixel, picture.red_mask, picture.green_mask, picture.blue_mask) != (
                32, 0xFF0000, 0xFF00, 0xFF) or picture.byte_order != 0:
            failed = "error: a screen of another pixel layout"
        else:
            data = ctypes.string_at(picture.data, picture.bytes_per_line * picture.height)
            stride = picture.bytes_per_line

            def pixel(px, py):
                at = py * stride + px * 4
                return data[at + 2], data[at + 1], data[at], 255

            scenario_assets.write_png(os.path.join(self.documents, name + ".png"), picture.width, picture.height,
                                      pixel)
            failed = None
        self.x.XFree(picture.data)
        self.x.XFree(image)
        return failed

    def run(self, command):
        words = command.split()
        if len(words) == 2 and words[0] == "grab" and re.fullmatch(r"[a-z0-9-]+", words[1]):
            failed = self.grab(words[1])
        elif len(words) == 2 and words[0] == "key":
            keysym = self.x.XStringToKeysym(words[1].encode())
            keycode = self.x.XKeysymToKeycode(self.display, keysym) if keysym else 0
            if not keycode:
                return "error: no key " + words[1]
            failed = self.send(KEY_PRESS, KEY_PRESS_MASK, detail=keycode)
        elif len(words) == 3 and words[0] in ("press", "move", "release", "tap") and all(
                w.isdigit() for w in words[1:]):
            x, y = int(words[1]), int(words[2])
            failed = None
            if words[0] in ("press", "tap"):
                failed = self.send(BUTTON_PRESS, BUTTON_PRESS_MASK, x, y, detail=BUTTON1)
            if words[0] == "move":
                failed = self.send(MOTION_NOTIFY, POINTER_MOTION_MASK, x, y, state=BUTTON1_MASK)
            if words[0] in ("release", "tap") and not failed:
                failed = self.send(BUTTON_RELEASE, BUTTON_RELEASE_MASK, x, y, state=BUTTON1_MASK, detail=BUTTON1)
        else:
            return "error: not a command: " + command
        if failed:
            return failed
        self.x.XSync(self.display, 0)
        return "ok"


def start_xvfb():
    """The Xvfb process and its display name; it ends with this service."""
    read, write = os.pipe()

    def end_with_parent():
        ctypes.CDLL(ctypes.util.find_library("c")).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG

    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                               "-noreset"], pass_fds=(write,), stderr=subprocess.DEVNULL, preexec_fn=end_with_parent)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        part = os.read(read, 16)
        if not part:
            sys.exit("service: Xvfb did not start (scripts/setup.sh installs it)")
        number += part
    os.close(read)
    return server, ":" + number.decode().strip()


def serve(listener, window, sent):
    while True:
        connection, _ = listener.accept()
        with connection, connection.makefile("rw", newline="\n") as stream:
            for line in stream:
                answer = window.run(line.strip())
                if answer == "ok":
                    sent[0] += 1
                stream.write(answer + "\n")
                stream.flush()


def main():
    documents = os.path.join(os.path.abspath(sys.argv[1]), "documents")
    server, display_name = start_xvfb()
    x = load_xlib()
    display = x.XOpenDisplay(display_name.encode())
    if not display:
        sys.exit("service: cannot open the display " + display_name)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    sent = [0]
    threading.Thread(target=serve, args=(listener, Window(x, display, documents), sent), daemon=True).start()
    print("DISPLAY=" + display_name)
    print("KITE_CONTENT_SCALE=1")
    print("KITE_SCENARIO_INPUT_PORT=%d" % listener.getsockname()[1])
    print("", flush=True)
    sys.stdin.read()
    print("input service: %d commands sent" % sent[0])
    server.terminate()
    server.wait()

