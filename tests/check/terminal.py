"""Runs tobrix-run with its standard error on a terminal, as a user's shell would, to see what it
draws there (the progress line)."""

import os
import pty
import subprocess
import threading


def run_with_stderr_on_a_terminal(cmd, env=None, timeout=120):
    """The finished process, its standard output captured, and every byte it wrote to the
    terminal. The terminal is read while the process runs, so that a long progress output can
    never fill it and stall the process."""
    master, slave = pty.openpty()
    seen = bytearray()

    def read_terminal():
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:  # the terminal is gone once the process and every copy of it are
                return
            if not chunk:
                return
            seen.extend(chunk)

    reader = threading.Thread(target=read_terminal)
    reader.start()
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=slave, env=env, timeout=timeout)
    finally:
        os.close(slave)
        reader.join()
        os.close(master)
    return p, bytes(seen)
