#!/usr/bin/python3
"""End-to-end run of the tray program on a real X server, a real tray host and a real printer.

Starts its own Xvfb, a tray host (trayer) and a private cupsd whose default printer is a PDF
printer, all without a D-Bus session bus. Then starts `zenolt --drive DIR:zip` on a prepared
folder holding a title file, clicks the docked tray icon, chooses the drive from the Drive
submenu with the keyboard, keeps a screenshot of the main window that appears and presses Print
(the window's default button). Checks that the job completes, that the document CUPS kept holds
the disk's title and its file names, and that the printer's own PDF renders to a page that is
not blank. Exits 77 (skipped) only when no X server can be started.

usage: gui_xvfb_test.py ZENOLT PRIVATE_CUPS_SCRIPT ARTIFACT_DIR
"""
import glob
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
PANEL_W, PANEL_H = 200, 32
TITLE = "E2E Disk 42"
FILES = ["alpha.txt", "beta.doc", os.path.join("sub", "gamma.txt")]


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from xvfb_support import start_xvfb, stop_processes  # noqa: E402

class Failure(Exception):
    pass


def run(env, *args, check=True, timeout=30):
    return subprocess.run([str(a) for a in args], env=env, check=check, timeout=timeout,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def shoot(env, wid, path):
    """A screenshot of one window (or "root"), kept as a test artefact."""
    run(env, "import", "-window", wid, path)
    print("screenshot: %s" % path)


def shoot_screen_at_failure(env, artifacts):
    """The whole screen when a step failed; only a clue, so its own failure is ignored."""
    try:
        run(env, "import", "-window", "root", os.path.join(artifacts, "screen-at-failure.png"),
            check=False)
    except Exception:
        pass


def wait_until(what, probe, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.2)
    raise Failure("timed out waiting for " + what)


def visible_windows(env, *query):
    found = run(env, "xdotool", "search", "--onlyvisible", *query, check=False)
    return found.stdout.split() if found.returncode == 0 else []


def trayer_panel(env):
    found = run(env, "xdotool", "search", "--onlyvisible", "--name", "^panel$", check=False)
    return found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None


def docked_icon(env, panel):
    """The tray icon: the deepest icon-sized window trayer holds in its panel (x, y, w, h)."""
    tree = run(env, "xwininfo", "-tree", "-id", panel, check=False).stdout
    found = None
    for line in tree.splitlines():
        match = re.search(r"(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
        if not line.strip().startswith("0x") or not match:
            continue
        w, h, x, y = map(int, match.groups())
        if 8 <= w <= PANEL_H + 8 and 8 <= h <= PANEL_H + 8 and x >= 0 and y >= 0:
            found = (x, y, w, h)
    return found


def window_geometry(env, wid):
    geo = run(env, "xdotool", "getwindowgeometry", "--shell", wid).stdout
    values = dict(v.split("=", 1) for v in geo.split() if "=" in v)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def completed_job(env):
    """A job CUPS knows of that is no longer waiting or printing."""
    every = run(env, "lpstat", "-W", "all", "-o", check=False).stdout.split("\n")
    active = run(env, "lpstat", "-o", check=False).stdout
    done = [line.split()[0] for line in every if line.strip() and line.split()[0] not in active]
    return done or None


def not_blank_pgm(path):
    """True when a binary PGM holds a pixel darker than light grey."""
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    if parts[0] != b"P5":
        raise Failure("%s is not a binary PGM" % path)
    pixels = parts[4]
    return any(b < 200 for b in pixels)


def main():
    zenolt, cups_script, artifacts = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(artifacts, ignore_errors=True)
    os.makedirs(artifacts)
    children = []
    work = tempfile.mkdtemp(prefix="gui-xvfb-")
    os.chmod(work, 0o755)  # cupsd's own user reaches its folders below
    cups_dir = os.path.join(work, "cups")
    cups_started = False
    xvfb, display = start_xvfb()
    children.append(xvfb)
    env = {k: v for k, v in os.environ.items() if not k.startswith("DBUS_")}
    env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "HOME": work,
                "XDG_RUNTIME_DIR": os.path.join(work, "runtime"), "XDG_CONFIG_HOME": os.path.join(work, "config"),
                "XDG_DATA_HOME": os.path.join(work, "data"),
                "DBUS_SESSION_BUS_ADDRESS": "disabled:"})
    try:
        for tool in ("trayer", "xdotool", "xwininfo", "cupsd", "lpstat", "pdftotext",
                     "pdftoppm", "import"):
            if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
                raise Failure("%s is not installed (see debian-packages.txt)" % tool)
        wait_until("the X server", lambda: run(env, "xdotool", "getmouselocation",
                                               check=False).returncode == 0, 30)

        # The printer: a private cupsd, reached through CUPS_SERVER.
        started = run(env, "bash", cups_script, "start", cups_dir, timeout=60)
        cups_started = True
        # The filters run as cupsd's own user and write their temporary files here.
        os.chmod(os.path.join(cups_dir, "tmp"), 0o1777)
        for line in started.stdout.splitlines():
            if line.startswith("CUPS_SERVER="):
                env["CUPS_SERVER"] = line.split("=", 1)[1]
        if "CUPS_SERVER" not in env:
            raise Failure("the private cupsd did not say where it listens: " + started.stdout)
        pdf_dir = os.path.join(pwd.getpwuid(os.getuid()).pw_dir, "PDF")

        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        # The disk and the settings.
        disk = os.path.join(work, "disk")
        for name in FILES:
            os.makedirs(os.path.dirname(os.path.join(disk, name)), exist_ok=True)
            with open(os.path.join(disk, name), "w") as f:
                f.write("contents of %s\n" % name)
        with open(os.path.join(disk, "Quenmar.lbl"), "w", newline="") as f:
            f.write(TITLE + "\r\n")
        os.makedirs(env["XDG_CONFIG_HOME"])
        with open(os.path.join(env["XDG_CONFIG_HOME"], "Brennick.ini"), "w") as f:
            f.write("[Radio]\nFilesToCat=1\n")

        children.append(subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel",
             "--width", str(PANEL_W), "--heighttype", "pixel", "--height", str(PANEL_H),
             "--expand", "false", "--SetDockType", "true"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        panel = wait_until("trayer's panel", lambda: trayer_panel(env), 30)
        log = open(os.path.join(artifacts, "zenolt.log"), "w")
        app = subprocess.Popen([zenolt, "--drive", disk + ":zip", "--install-dir",
                                os.path.join(work, "install")],
                               env=env, stdout=log, stderr=subprocess.STDOUT)
        children.append(app)

        x, y, w, h = wait_until("the docked tray icon", lambda: docked_icon(env, panel), 30)
        print("icon docked at %d,%d %dx%d" % (x, y, w, h))
        if app.poll() is not None:
            raise Failure("zenolt ended with code %s" % app.returncode)
        run(env, "xdotool", "mousemove", x + w // 2, y + h // 2)
        time.sleep(0.3)
        shown = visible_windows(env, "--pid", app.pid)  # the icon's own window
        run(env, "xdotool", "click", 1)
        menu = wait_until("the tray menu", lambda: [
            m for m in visible_windows(env, "--pid", app.pid) if m not in shown], 10)
        shown += menu
        print("tray menu open: %s" % menu)
        time.sleep(0.3)
        # Drive is the menu's first item: resting on it opens its submenu, which lists the
        # one drive.
        mx, my, mw, _ = window_geometry(env, menu[0])
        run(env, "xdotool", "mousemove", mx + mw // 2, my + 10)
        submenu = wait_until("the Drive submenu", lambda: [
            m for m in visible_windows(env, "--pid", app.pid) if m not in shown], 10)
        time.sleep(0.3)
        sx, sy, sw, _ = window_geometry(env, submenu[0])
        run(env, "xdotool", "mousemove", sx + sw // 2, sy + 10)
        time.sleep(0.3)
        run(env, "xdotool", "click", 1)

        main = wait_until("the main window",
                          lambda: visible_windows(env, "--name", "^Zenolt$"), 30)[0]
        time.sleep(1.0)  # first use fills the lists, then the window paints
        shot = os.path.join(artifacts, "main-window.png")
        run(env, "import", "-window", main, shot)
        print("screenshot: %s" % shot)

        # Print is the default button: Enter in the window.
        run(env, "xdotool", "windowfocus", "--sync", main, check=False)
        pressed = time.time()
        run(env, "xdotool", "key", "Return")
        job = wait_until("a completed print job", lambda: completed_job(env), 90)
        print("job: %s" % job)

        documents = sorted(glob.glob(os.path.join(cups_dir, "spool", "d*-001")))
        if not documents:
            raise Failure("CUPS kept no job document in %s" % os.path.join(cups_dir, "spool"))
        shutil.copy(documents[-1], os.path.join(artifacts, "job-document.pdf"))
        text = run(env, "pdftotext", "-layout", documents[-1], "-").stdout
        for expected in [TITLE] + [os.path.basename(n) for n in FILES]:
            if expected.lower() not in text.lower():
                raise Failure("the printed document lacks %r:\n%s" % (expected, text[:1500]))

        # cups-pdf names its files by user and job number, so another run's server may have
        # left one of the same name: a file written since Print is ours.
        printed = wait_until("the PDF printer's file", lambda: sorted(
            (p for p in glob.glob(os.path.join(pdf_dir, "*.pdf"))
             if os.path.getmtime(p) >= pressed - 1), key=os.path.getmtime), 60)
        page = os.path.join(work, "page")
        run(env, "pdftoppm", "-r", "40", "-gray", "-f", "1", "-l", "1", "-singlefile",
            printed[-1], page, timeout=60)
        if not not_blank_pgm(page + ".pgm"):
            raise Failure("the printer's PDF %s renders blank" % printed[-1])
        shutil.copy(printed[-1], os.path.join(artifacts, "printer-output.pdf"))
        print("PASS")
        return 0
    except (Failure, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        print("FAIL: %s" % e)
        if cups_started:
            for name in ("access_log", "error_log"):
                try:
                    with open(os.path.join(cups_dir, "log", name)) as f:
                        print("--- cups %s:\n%s" % (name, f.read()[-1500:]))
                except OSError:
                    pass
        shoot_screen_at_failure(env, artifacts)
        return 1
    finally:
        stop_processes(children)
        if cups_started:
            subprocess.run(["bash", cups_script, "stop", cups_dir], env=env, check=False)
            for _ in range(50):
                pid_file = os.path.join(cups_dir, "cupsd.pid")
                try:
                    os.kill(int(open(pid_file).read()), 0)
                except (OSError, ValueError):
                    break
                time.sleep(0.1)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    # Mouse and keyboard steps against an X server shared with a loaded machine can miss a
    # menu that opened late; one more attempt tells that from a real fault, which fails twice.
    status = main()
    if status == 1:
        artifacts = sys.argv[3]
        shutil.rmtree(artifacts + "-first-attempt", ignore_errors=True)
        if os.path.isdir(artifacts):
            os.rename(artifacts, artifacts + "-first-attempt")
        print("first attempt failed; trying once more")
        status = main()
    sys.exit(status)
