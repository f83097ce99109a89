#!/usr/bin/python3
"""The tray program as a desktop user meets it before, without and after a notification area.

On its own Xvfb, with no tray host at first: `zenolt --drive DISK:zip` shows its fallback window
(the wait shortened with ZENOLT_FALLBACK_WAIT_MS). Its Drive button drops down the drive list;
a second `zenolt --drive OTHER:zip` ends at once with 0 and its drive joins the first program's
list; choosing the drive opens the main window, whose About box opens from the menu bar; the
fallback window's Search opens the results window. Then trayer starts: the icon docks and the
fallback window goes; trayer ends: the fallback window comes back. Screenshots of the fallback
window, the main window, the About box and the results window are kept in ARTIFACT_DIR.
Exits 77 (skipped) only when no X server can be started.

usage: desktop_xvfb_test.py ZENOLT ARTIFACT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_support import start_xvfb, stop_processes  # noqa: E402
from gui_xvfb_test import (Failure, docked_icon, run, shoot, shoot_screen_at_failure,  # noqa: E402
                           trayer_panel, visible_windows, wait_until, window_geometry)

FALLBACK_WAIT_MS = 1000
SCREEN_W, SCREEN_H = 1024, 768  # start_xvfb's screen
# The fallback window's buttons below its note, as offsets from its top.
DRIVE_BUTTON_Y, SEARCH_BUTTON_Y = 41, 69


def fallback_window(env, pid):
    """The fallback window: the small visible window titled Zenolt (the main window is wider)."""
    for wid in visible_windows(env, "--all", "--pid", pid, "--name", "^Zenolt$"):
        x, y, w, h = window_geometry(env, wid)
        if w < 320:
            return wid
    return None


def main_window(env, pid):
    for wid in visible_windows(env, "--all", "--pid", pid, "--name", "^Zenolt$"):
        if window_geometry(env, wid)[2] >= 320:
            return wid
    return None


def new_window(env, pid, known, what):
    return wait_until(what, lambda: [
        w for w in visible_windows(env, "--pid", pid) if w not in known], 10)[0]


def click(env, x, y):
    run(env, "xdotool", "mousemove", x, y)
    time.sleep(0.2)
    run(env, "xdotool", "click", 1)


def open_drive_list(env, pid, fallback):
    """Presses the fallback window's Drive button: the drop-down's window and its height."""
    x, y, w, _ = window_geometry(env, fallback)
    known = visible_windows(env, "--pid", pid)
    click(env, x + w // 2, y + DRIVE_BUTTON_Y)
    menu = new_window(env, pid, known, "the Drive drop-down of the fallback window")
    time.sleep(0.3)
    return menu, window_geometry(env, menu)


def main():
    zenolt, artifacts = sys.argv[1], sys.argv[2]
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    children = []
    work = tempfile.mkdtemp(prefix="desktop-xvfb-")
    xvfb, display = start_xvfb()
    children.append(xvfb)
    env = {k: v for k, v in os.environ.items() if not k.startswith("DBUS_")}
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "HOME": work,
                "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
                "XDG_CONFIG_HOME": os.path.join(work, "config"),
                "XDG_DATA_HOME": os.path.join(work, "data"),
                "DBUS_SESSION_BUS_ADDRESS": "disabled:",
                "ZENOLT_FALLBACK_WAIT_MS": str(FALLBACK_WAIT_MS)})
    try:
        for tool in ("trayer", "xdotool", "xwininfo", "import"):
            if shutil.which(tool) is None:
                raise Failure("%s is not installed (see debian-packages.txt)" % tool)
        wait_until("the X server", lambda: run(env, "xdotool", "getmouselocation",
                                               check=False).returncode == 0, 30)
        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        install = os.path.join(work, "install")
        disk, other = os.path.join(work, "disk"), os.path.join(work, "other")
        for folder in (disk, other):
            os.makedirs(folder)
        with open(os.path.join(disk, "alpha.txt"), "w") as f:
            f.write("alpha\n")
        with open(os.path.join(disk, "Quenmar.lbl"), "w") as f:
            f.write("Desktop Disk\r\n")
        # Something for the search to find.
        run(env, zenolt, "--install-dir", install, "catalog", disk, "--title", "Desktop Disk",
            "--files", "all", check=False)

        log = open(os.path.join(artifacts, "zenolt.log"), "w")
        app = subprocess.Popen([zenolt, "--drive", disk + ":zip", "--install-dir", install],
                               env=env, stdout=log, stderr=subprocess.STDOUT)
        children.append(app)
        pid = str(app.pid)
        fallback = wait_until("the fallback window", lambda: fallback_window(env, pid), 20)
        time.sleep(0.5)
        shoot(env, fallback, os.path.join(artifacts, "fallback-window.png"))

        # Search from the fallback window before any main window was shown: the question, then
        # the results window in the middle of the screen.
        x, y, w, _ = window_geometry(env, fallback)
        known = visible_windows(env, "--pid", pid)
        click(env, x + w // 2, y + SEARCH_BUTTON_Y)
        question = new_window(env, pid, known, "the Quick Search question")
        time.sleep(0.3)
        run(env, "xdotool", "windowfocus", "--sync", question, check=False)
        run(env, "xdotool", "type", "Alpha")
        time.sleep(0.3)
        qx, qy, qw, qh = window_geometry(env, question)
        click(env, qx + qw * 3 // 8, qy + qh - 23)  # OK
        results = wait_until("the results window", lambda: visible_windows(
            env, "--all", "--pid", pid, "--name", "^Alpha$"), 10)[0]
        time.sleep(1.0)
        shoot(env, results, os.path.join(artifacts, "results-window.png"))
        rx, ry, rw, rh = window_geometry(env, results)
        if abs(rx + rw // 2 - SCREEN_W // 2) > 40 or abs(ry + rh // 2 - SCREEN_H // 2) > 40:
            raise Failure("the results window is not centred: %d,%d %dx%d" % (rx, ry, rw, rh))
        run(env, "xdotool", "windowfocus", "--sync", results, check=False)
        run(env, "xdotool", "key", "Escape")
        wait_until("the results window to close", lambda: not visible_windows(
            env, "--all", "--pid", pid, "--name", "^Alpha$"), 5)

        # The Drive button lists the drive.
        menu, (_, _, _, one_high) = open_drive_list(env, pid, fallback)
        run(env, "xdotool", "key", "Escape")
        wait_until("the drop-down to close", lambda: menu not in visible_windows(env, "--pid", pid),
                   5)

        # A second start hands its drive over and ends.
        second = run(env, zenolt, "--drive", other + ":zip", "--install-dir", install,
                     check=False, timeout=15)
        if second.returncode != 0:
            raise Failure("the second start exited %d: %s" % (second.returncode, second.stderr))
        menu, (mx, my, mw, two_high) = open_drive_list(env, pid, fallback)
        if two_high <= one_high:
            raise Failure("the handed drive is not listed (drop-down %d px high, was %d)"
                          % (two_high, one_high))
        click(env, mx + mw // 2, my + 10)  # the first drive: the one with the title
        main = wait_until("the main window", lambda: main_window(env, pid), 15)
        time.sleep(1.0)
        shoot(env, main, os.path.join(artifacts, "main-window.png"))

        # About, the menu bar's second item.
        x, y, _, _ = window_geometry(env, main)
        known = visible_windows(env, "--pid", pid)
        click(env, x + 70, y + 10)
        about = wait_until("the About box", lambda: visible_windows(env, "--all", "--pid", pid,
                                                                      "--name", "^About$"), 10)[0]
        time.sleep(0.5)
        shoot(env, about, os.path.join(artifacts, "about-box.png"))
        run(env, "xdotool", "key", "--window", about, "Return", check=False)
        wait_until("the About box to close",
                   lambda: not visible_windows(env, "--all", "--pid", pid, "--name", "^About$"), 5)
        run(env, "xdotool", "windowfocus", "--sync", main, check=False)
        run(env, "xdotool", "key", "Escape")  # Hide
        wait_until("the main window to hide", lambda: not main_window(env, pid), 5)

        # A notification area appears: the icon docks and the fallback window goes.
        trayer = subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel",
             "--width", "200", "--heighttype", "pixel", "--height", "32",
             "--expand", "false", "--SetDockType", "true"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        children.insert(1, trayer)
        panel = wait_until("trayer's panel", lambda: trayer_panel(env), 30)
        wait_until("the docked tray icon", lambda: docked_icon(env, panel), 30)
        wait_until("the fallback window to go", lambda: not fallback_window(env, pid), 10)

        # It goes away again: the fallback window comes back after the same wait.
        stop_processes([trayer])
        children.remove(trayer)
        fallback = wait_until("the fallback window again", lambda: fallback_window(env, pid), 15)
        time.sleep(0.5)
        shoot(env, fallback, os.path.join(artifacts, "fallback-window-again.png"))
        if app.poll() is not None:
            raise Failure("zenolt ended with code %s" % app.returncode)
        print("PASS")
        return 0
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        print("FAIL: %s" % e)
        shoot_screen_at_failure(env, artifacts)
        return 1
    finally:
        stop_processes(children)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
