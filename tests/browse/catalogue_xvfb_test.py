#!/usr/bin/python3
"""The catalogue window end to end: tray menu, find bar, a result opened in the tree, an export.

On its own Xvfb with trayer as the tray host: a disk (a folder with a subfolder and a ZIP archive
made by zip) is catalogued with `zenolt catalog`, then the tray program starts. A click on the
docked icon opens the tray menu; its Catalogue item opens the catalogue window. Ctrl+F and a typed
name search the catalogue; Enter goes to the first result and Enter opens it: the window shows
its folder with the entry selected, and the Entry menu's Copy path puts the entry's path on the
clipboard (read back with xclip). The Disk menu's Export writes the disk as CSV through the file
dialog (the export command's writer); Python's csv module reads it back. Screenshots of each step are kept in ARTIFACT_DIR.
Exits 77 (skipped) only when no X server can be started.

usage: catalogue_xvfb_test.py ZENOLT ARTIFACT_DIR
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "gui"))
from xvfb_support import start_xvfb, stop_processes  # noqa: E402
from gui_xvfb_test import (PANEL_H, PANEL_W, Failure, docked_icon, run, shoot,  # noqa: E402
                           shoot_screen_at_failure, trayer_panel, visible_windows, wait_until)

TITLE = "Xvfb Catalogue Disk"


def clipboard(env):
    found = run(env, "xclip", "-o", "-selection", "clipboard", check=False)
    return found.stdout if found.returncode == 0 else ""


def make_disk(env, disk):
    os.makedirs(os.path.join(disk, "sub"))
    for name, text in (("alpha.txt", "alpha\n"), (os.path.join("sub", "gamma.txt"), "gamma\n"),
                       ("inner.txt", "inside the archive\n")):
        with open(os.path.join(disk, name), "w") as f:
            f.write(text)
    run(env, "zip", "-q", "-j", os.path.join(disk, "sub", "pack.zip"),
        os.path.join(disk, "inner.txt"))
    os.remove(os.path.join(disk, "inner.txt"))


def main():
    zenolt, artifacts = sys.argv[1], sys.argv[2]
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    children = []
    work = tempfile.mkdtemp(prefix="catalogue-xvfb-")
    xvfb, display = start_xvfb()
    children.append(xvfb)
    env = {k: v for k, v in os.environ.items() if not k.startswith("DBUS_")}
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "HOME": work,
                "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
                "XDG_CONFIG_HOME": os.path.join(work, "config"),
                "XDG_DATA_HOME": os.path.join(work, "data"),
                "DBUS_SESSION_BUS_ADDRESS": "disabled:"})
    try:
        for tool in ("trayer", "xdotool", "xwininfo", "import", "xclip", "zip"):
            if shutil.which(tool) is None:
                raise Failure("%s is not installed (see debian-packages.txt)" % tool)
        wait_until("the X server", lambda: run(env, "xdotool", "getmouselocation",
                                               check=False).returncode == 0, 30)
        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        install = os.path.join(work, "install")
        disk = os.path.join(work, "disk")
        make_disk(env, disk)
        run(env, zenolt, "--install-dir", install, "catalog", disk, "--title", TITLE,
            "--files", "all", "--archives", "--box", "Shelf")

        children.append(subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel",
             "--width", str(PANEL_W), "--heighttype", "pixel", "--height", str(PANEL_H),
             "--expand", "false", "--SetDockType", "true"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        panel = wait_until("trayer's panel", lambda: trayer_panel(env), 30)
        log = open(os.path.join(artifacts, "zenolt.log"), "w")
        app = subprocess.Popen([zenolt, "--install-dir", install], env=env, stdout=log,
                               stderr=subprocess.STDOUT)
        children.append(app)
        x, y, w, h = wait_until("the docked tray icon", lambda: docked_icon(env, panel), 30)

        # The tray menu: Drive, Search, Catalogue, Help, Quit. Up from none reaches Quit first;
        # Drive may be disabled (no drives), which Down would skip.
        run(env, "xdotool", "mousemove", x + w // 2, y + h // 2)
        time.sleep(0.3)
        shown = visible_windows(env, "--pid", app.pid)
        run(env, "xdotool", "click", 1)
        menu = wait_until("the tray menu", lambda: [
            m for m in visible_windows(env, "--pid", app.pid) if m not in shown], 10)
        time.sleep(0.3)
        shoot(env, "root", os.path.join(artifacts, "tray-menu.png"))
        run(env, "xdotool", "key", "Up", "Up", "Up", "Return")
        window = wait_until("the catalogue window", lambda: visible_windows(
            env, "--all", "--pid", app.pid, "--name", "^Catalogue - Zenolt$"), 20)[0]
        run(env, "xdotool", "windowactivate", "--sync", window, check=False)
        time.sleep(0.5)
        shoot(env, window, os.path.join(artifacts, "catalogue-window.png"))

        # Find: Ctrl+F, the text, Enter to the first result, Enter to open it.
        run(env, "xdotool", "key", "ctrl+f")
        run(env, "xdotool", "type", "--delay", "50", "GAMMA")
        time.sleep(1.0)
        shoot(env, window, os.path.join(artifacts, "find-results.png"))
        run(env, "xdotool", "key", "Return")
        time.sleep(0.3)
        run(env, "xdotool", "key", "Return")
        time.sleep(0.5)
        shoot(env, window, os.path.join(artifacts, "result-opened.png"))
        # The opened entry is selected in its folder: Copy path (Entry menu, Alt+E, C).
        run(env, "xdotool", "key", "alt+e")
        time.sleep(0.3)
        run(env, "xdotool", "key", "c")
        copied = wait_until("the copied path", lambda: clipboard(env), 10)
        if copied != "\\Sub\\Gamma.txt":
            raise Failure("the opened result is %r, not \\Sub\\Gamma.txt" % copied)

        # Export: Disk menu (Alt+D), Export (E), the file dialog's name field, Enter.
        exported = os.path.join(work, "exported.csv")
        known = visible_windows(env, "--pid", app.pid)
        run(env, "xdotool", "key", "alt+d")
        time.sleep(0.3)
        run(env, "xdotool", "key", "e")
        dialog = wait_until("the export file dialog", lambda: [
            d for d in visible_windows(env, "--pid", app.pid) if d not in known], 10)[0]
        time.sleep(0.5)
        run(env, "xdotool", "key", "ctrl+a")
        run(env, "xdotool", "type", "--delay", "20", exported)
        shoot(env, dialog, os.path.join(artifacts, "export-dialog.png"))
        run(env, "xdotool", "key", "Return")
        wait_until("the exported file", lambda: os.path.exists(exported) and
                   os.path.getsize(exported) > 0, 10)
        time.sleep(0.5)
        shutil.copy(exported, os.path.join(artifacts, "exported.csv"))
        with open(exported, newline="", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        # Folders as SUBDIRECTO stores them (upper case) or as their records spell them.
        paths = {r["path"].lower(): r for r in rows}
        for expected in ("\\alpha.txt", "\\sub", "\\sub\\gamma.txt", "\\sub\\pack.zip",
                         "\\sub\\pack.zip\\inner.txt"):
            if expected not in paths:
                raise Failure("the export lacks %s: %s" % (expected, sorted(paths)))
        inner = paths["\\sub\\pack.zip\\inner.txt"]
        if inner["archive"].lower() != "\\sub\\pack.zip" or inner["disk"] != TITLE or \
                inner["box"] != "Shelf" or inner["size"] != "19":
            raise Failure("the archive entry's row is %r" % inner)
        shoot(env, window, os.path.join(artifacts, "after-export.png"))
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
