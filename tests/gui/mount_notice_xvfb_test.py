#!/usr/bin/python3
"""A disk mounted while the tray program runs is announced, and the notification opens it.

On its own Xvfb with a real tray host (trayer): `zenolt --drive POINT:zip` docks its icon; then
a folder holding a title file is bind-mounted on POINT, as a disk image or share mounted by hand
would be. The program's mount watch sees the mount: a notification appears beside the icon
(screenshot kept), and clicking it opens the main window with that drive chosen (screenshot
kept). Exits 77 (skipped) when no X server can be started or this user may not mount.

usage: mount_notice_xvfb_test.py ZENOLT ARTIFACT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_support import SKIP, start_xvfb, stop_processes  # noqa: E402
from gui_xvfb_test import (Failure, docked_icon, run, shoot_screen_at_failure,  # noqa: E402
                           trayer_panel, visible_windows, wait_until, window_geometry)

TITLE = "Holiday Photos"


def main_window(env, pid):
    for wid in visible_windows(env, "--all", "--pid", pid, "--name", "^Zenolt$"):
        if window_geometry(env, wid)[2] >= 320:
            return wid
    return None


def can_mount(work):
    source, target = os.path.join(work, "probe-source"), os.path.join(work, "probe-target")
    os.makedirs(source)
    os.makedirs(target)
    if subprocess.run(["mount", "--bind", source, target], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        return False
    subprocess.run(["umount", target])
    return True


def main():
    zenolt, artifacts = sys.argv[1], sys.argv[2]
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    work = tempfile.mkdtemp(prefix="mount-notice-")
    if shutil.which("mount") is None or not can_mount(work):
        print("SKIP: this user may not mount")
        shutil.rmtree(work, ignore_errors=True)
        return SKIP
    children = []
    point = os.path.join(work, "point")
    mounted = False
    xvfb, display = start_xvfb()
    children.append(xvfb)
    env = {k: v for k, v in os.environ.items() if not k.startswith("DBUS_")}
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "HOME": work,
                "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
                "XDG_CONFIG_HOME": os.path.join(work, "config"),
                "XDG_DATA_HOME": os.path.join(work, "data"),
                "DBUS_SESSION_BUS_ADDRESS": "disabled:"})
    try:
        for tool in ("trayer", "xdotool", "xwininfo", "import"):
            if shutil.which(tool) is None:
                raise Failure("%s is not installed (see debian-packages.txt)" % tool)
        wait_until("the X server", lambda: run(env, "xdotool", "getmouselocation",
                                               check=False).returncode == 0, 30)
        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        disk = os.path.join(work, "disk")
        os.makedirs(disk)
        os.makedirs(point)
        with open(os.path.join(disk, "Quenmar.lbl"), "w") as f:
            f.write(TITLE + "\r\n")
        with open(os.path.join(disk, "alpha.txt"), "w") as f:
            f.write("alpha\n")

        # trayer now and then shows no panel on a loaded machine: its words are kept, and a
        # second one is started when the first ended or showed nothing.
        trayer_log = open(os.path.join(artifacts, "trayer.log"), "w")
        panel = None
        for attempt in (1, 2):
            trayer = subprocess.Popen(
                ["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel",
                 "--width", "200", "--heighttype", "pixel", "--height", "32",
                 "--expand", "false", "--SetDockType", "true"],
                env=env, stdout=trayer_log, stderr=subprocess.STDOUT)
            children.append(trayer)
            try:
                panel = wait_until("trayer's panel", lambda: trayer_panel(env), 15 * attempt)
                break
            except Failure:
                print("trayer showed no panel (attempt %d, exit code %s)" % (attempt, trayer.poll()))
                if attempt == 2:
                    raise
                stop_processes([trayer])
                children.remove(trayer)
        log = open(os.path.join(artifacts, "zenolt.log"), "w")
        app = subprocess.Popen([zenolt, "--drive", point + ":zip", "--install-dir",
                                os.path.join(work, "install")],
                               env=env, stdout=log, stderr=subprocess.STDOUT)
        children.append(app)
        pid = str(app.pid)
        wait_until("the docked tray icon", lambda: docked_icon(env, panel), 30)
        known = visible_windows(env, "--pid", pid)

        # The medium arrives.
        run(env, "mount", "--bind", disk, point)
        mounted = True
        notice = wait_until("the notification", lambda: [
            w for w in visible_windows(env, "--pid", pid) if w not in known], 15)[0]
        time.sleep(0.5)
        shot = os.path.join(artifacts, "notification.png")
        run(env, "import", "-window", "root", shot)
        print("screenshot: %s" % shot)

        # Its click chooses the drive: the main window opens.
        x, y, w, h = window_geometry(env, notice)
        run(env, "xdotool", "mousemove", x + w // 2, y + h // 2)
        time.sleep(0.2)
        run(env, "xdotool", "click", 1)
        main = wait_until("the main window", lambda: main_window(env, pid), 15)
        time.sleep(1.0)
        shot = os.path.join(artifacts, "main-window-from-notification.png")
        run(env, "import", "-window", main, shot)
        print("screenshot: %s" % shot)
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
        if mounted:
            subprocess.run(["umount", point])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
