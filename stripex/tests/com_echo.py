#!/usr/bin/env python3
"""Runs a command with COM<n> of a wine prefix linked to a pseudo-terminal whose far end echoes
every byte back, and WS_COM_ECHO_PORT=<n> in its environment.

usage: com_echo.py <prefix>/dosdevices <n> -- command [args...]

The link is removed afterwards; the exit code is the command's.  Where no pseudo-terminal can be
made the command runs without the variable, so its test skips and says why."""
import os
import select
import subprocess
import sys
import tty


def main():
    dosdevices, port = sys.argv[1], sys.argv[2]
    command = sys.argv[sys.argv.index("--") + 1:]
    env = dict(os.environ)
    link = os.path.join(dosdevices, "com%s" % port)
    try:
        near, far = os.openpty()
        tty.setraw(near)
        tty.setraw(far)
        far_name = os.ttyname(far)
        os.makedirs(dosdevices, exist_ok=True)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(far_name, link)
        env["WS_COM_ECHO_PORT"] = port
    except OSError as e:
        print("com_echo: no pseudo-terminal for COM%s: %s" % (port, e), file=sys.stderr)
        return subprocess.call(command, env=env)
    child = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL)
    try:
        while child.poll() is None:
            ready, _, _ = select.select([near], [], [], 0.05)
            if ready:
                try:
                    data = os.read(near, 4096)
                except OSError:
                    data = b""
                if data:
                    os.write(near, data)
        return child.returncode
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        if os.path.islink(link):
            os.unlink(link)
        # The wine server opened the port and took the terminal as its own: closing the near end
        # before the server has gone would hang it up, and the server answers that with a dump.
        server_env = dict(env, WINEPREFIX=os.path.dirname(os.path.abspath(dosdevices)))
        try:
            subprocess.call(["wineserver", "-w"], env=server_env, timeout=120)
        except (OSError, subprocess.TimeoutExpired):
            pass
        os.close(near)
        os.close(far)


if __name__ == "__main__":
    sys.exit(main())
