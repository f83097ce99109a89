"""Helpers shared by the end-to-end tests that need an X server."""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def start_xvfb():
    if shutil.which("Xvfb") is None:
        print("SKIP: Xvfb is not installed")
        sys.exit(SKIP)
    read_fd, write_fd = os.pipe()
    log = tempfile.TemporaryFile()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=log)
    os.close(write_fd)
    # Xvfb writes the number and then a newline; the pipe stays open until both have come,
    # or the second write would fail and end the server.
    data = b""
    deadline = time.time() + 15
    while not data.endswith(b"\n") and time.time() < deadline:
        ready, _, _ = select.select([read_fd], [], [], max(0, deadline - time.time()))
        chunk = os.read(read_fd, 64) if ready else b""
        if not chunk:
            break
        data += chunk
    os.close(read_fd)
    number = data.decode().strip() if data.endswith(b"\n") else ""
    proc.log = log
    if not number:
        proc.kill()
        print("SKIP: Xvfb could not be started")
        sys.exit(SKIP)
    return proc, ":" + number


def stop_processes(processes):
    """Ends what a test started, last first: SIGTERM, then SIGKILL after 5 s."""
    for child in reversed(processes):
        if child.poll() is None:
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
