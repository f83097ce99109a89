#!/usr/bin/python3
"""End-to-end check of the tray icon on a real X server with a real tray host.

Starts its own Xvfb on a free display and the tray demo program without a D-Bus session bus,
so Qt uses the X11 tray. With no notification area the demo shows its fallback window; then
trayer is started (and waited for until it owns the tray). Checks that the icon docks inside
trayer's panel and the fallback window goes, that a click opens the menu at the cursor after
the click wait and that a double-click opens it at once. Exits 77 (skipped) only when no X
server can be started.

usage: tray_xvfb_test.py TRAY_DEMO
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
PANEL_W, PANEL_H = 200, 32
CLICK_WAIT_MS = 400
# The click wait ends at the first timer tick past 400 ms (ticks every 150 ms at most), and
# a loaded machine adds its own delay.
LATE_TOLERANCE_MS = 900
NEAR_PX = 24


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xvfb_support import start_xvfb, stop_processes  # noqa: E402

class Failure(Exception):
    pass


def wait_for_server(xvfb, env):
    """The server answers once it is ready; a server that died is a failure."""
    for _ in range(50):
        if xvfb.poll() is not None:
            xvfb.log.seek(0)
            raise Failure("Xvfb on %s ended with code %s: %s" % (
                env["DISPLAY"], xvfb.returncode, xvfb.log.read().decode(errors="replace")[-600:]))
        if subprocess.run(["xdotool", "getmouselocation"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return
        time.sleep(0.1)
    raise Failure("Xvfb on %s does not answer" % env["DISPLAY"])


class Lines:
    """Reads a child's stdout line by line with a deadline."""

    def __init__(self, proc):
        self.proc = proc
        self.buffer = b""

    def expect(self, word, timeout):
        deadline = time.time() + timeout
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                fields = line.decode().split()
                if fields and fields[0] == word:
                    return fields[1:]
            left = deadline - time.time()
            if left <= 0:
                raise Failure("no '%s' line from the demo within %s s" % (word, timeout))
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 4096)
                if not chunk:
                    raise Failure("the demo ended (code %s) before '%s'" % (self.proc.wait(), word))
                self.buffer += chunk


def xdotool(env, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True)


def fallback_window_showing(env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Zenolt$"],
                           env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return found.returncode == 0 and found.stdout.strip() != b""


def now_ms():
    return int(time.time() * 1000)


def main():
    demo = sys.argv[1]
    children = []
    xvfb, display = start_xvfb()
    children.append(xvfb)
    home = tempfile.mkdtemp(prefix="tray-xvfb-")
    env = {k: v for k, v in os.environ.items() if not k.startswith("DBUS_")}
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "HOME": home,
                "XDG_RUNTIME_DIR": home, "DBUS_SESSION_BUS_ADDRESS": "disabled:"})
    try:
        for tool in ("trayer", "xdotool"):
            if shutil.which(tool) is None:
                raise Failure("%s is not installed (see debian-packages.txt)" % tool)
        wait_for_server(xvfb, env)
        # Started before any notification area exists: the demo waits, shows its fallback
        # window, and moves into the tray once trayer has taken it.
        proc = subprocess.Popen([demo, "--fallback-ms", "500"], env=env, stdout=subprocess.PIPE)
        children.append(proc)
        lines = Lines(proc)
        lines.expect("fallback", 10)
        if not fallback_window_showing(env):
            raise Failure("the fallback window is not on the screen")
        children.append(subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel",
             "--width", str(PANEL_W), "--heighttype", "pixel", "--height", str(PANEL_H),
             "--expand", "false", "--SetDockType", "true"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        if subprocess.run([demo, "--probe"], env=env).returncode != 0:
            raise Failure("trayer never took the notification area of %s (Xvfb %s)"
                          % (display, "running" if xvfb.poll() is None else "gone"))
        x, y, w, h = map(int, lines.expect("docked", 20))
        print("icon docked at %d,%d %dx%d" % (x, y, w, h))
        time.sleep(0.3)
        if fallback_window_showing(env):
            raise Failure("the fallback window stayed after the icon docked")
        if not (0 <= x and x + w <= PANEL_W + 2 and 0 <= y and y + h <= PANEL_H + 2):
            raise Failure("the icon is not inside trayer's panel: %d,%d %dx%d" % (x, y, w, h))
        cx, cy = x + w // 2, y + h // 2
        xdotool(env, "mousemove", cx, cy)
        time.sleep(0.3)

        # A single click: the menu opens at the cursor after the click wait.
        pressed = now_ms()
        xdotool(env, "click", 1)
        lines.expect("click", 5)
        at, mx, my, _, _ = map(int, lines.expect("menu", 5))
        delay = at - pressed
        print("click: menu after %d ms at %d,%d (cursor %d,%d)" % (delay, mx, my, cx, cy))
        if not CLICK_WAIT_MS <= delay <= CLICK_WAIT_MS + LATE_TOLERANCE_MS:
            raise Failure("the menu opened %d ms after the press, not after the %d ms wait"
                          % (delay, CLICK_WAIT_MS))
        if abs(mx - cx) > NEAR_PX or abs(my - cy) > NEAR_PX:
            raise Failure("the menu opened at %d,%d, not near the cursor %d,%d"
                          % (mx, my, cx, cy))

        xdotool(env, "key", "Escape")
        time.sleep(0.5)
        xdotool(env, "mousemove", cx, cy)
        time.sleep(0.3)

        # A double-click: the menu opens at once, without a click event first.
        pressed = now_ms()
        xdotool(env, "click", "--repeat", 2, "--delay", 60, 1)
        lines.expect("dblclick", 5)
        at, mx, my, _, _ = map(int, lines.expect("menu", 5))
        delay = at - pressed
        print("double-click: menu after %d ms at %d,%d" % (delay, mx, my))
        if delay >= CLICK_WAIT_MS:
            raise Failure("the double-click waited %d ms" % delay)
        if abs(mx - cx) > NEAR_PX or abs(my - cy) > NEAR_PX:
            raise Failure("the menu opened at %d,%d, not near the cursor" % (mx, my))
        print("PASS")
        return 0
    except (Failure, subprocess.CalledProcessError) as e:
        print("FAIL: %s" % e)
        return 1
    finally:
        stop_processes(children)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
