#!/usr/bin/python3
"""Finds a control of a running program through the desktop's accessibility bus, as a screen reader would.

usage: ui_probe.py PID ROLE NAME_PATTERN [WAIT_SECONDS]
Prints "x y width height" (screen coordinates) of the first showing control of that process whose role
name is ROLE (for example "push button", "list item", "text"; "*" for any) and whose accessible name matches the
regular expression NAME_PATTERN. Exits 1 when there is none, 2 when the bus cannot be read. With WAIT_SECONDS
it keeps looking until the control shows or the time is up, which catches short-lived controls (toasts).
"""
import re
import sys
import time

try:
    import pyatspi
except ImportError as error:  # the e2e test reports this as a set-up fault
    print(f"pyatspi is missing: {error}", file=sys.stderr)
    sys.exit(2)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def find(node, role, pattern, depth=0):
    try:
        # Hidden parts (closed popups, unused pages) are skipped whole: reading them is most of the time.
        if depth > 0 and not showing(node):
            return None
        if (role == "*" or node.getRoleName() == role) and pattern.search(node.name or ""):
            extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if extents.width > 0 and extents.height > 0:
                return extents
        children = list(node)
    except Exception:
        # Controls come and go while the tree is read; a vanished one is simply not a match.
        return None
    for child in children:
        if child is not None:
            found = find(child, role, pattern, depth + 1)
            if found is not None:
                return found
    return None


def look(pid, role, pattern):
    desktop = pyatspi.Registry.getDesktop(0)
    applications = [app for app in desktop if app is not None and app.get_process_id() == pid]
    for app in applications:
        extents = find(app, role, pattern)
        if extents is not None:
            return extents
    return None


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    pid, role, pattern = int(sys.argv[1]), sys.argv[2], re.compile(sys.argv[3])
    deadline = time.monotonic() + (float(sys.argv[4]) if len(sys.argv) == 5 else 0)
    while True:
        try:
            extents = look(pid, role, pattern)
        except Exception as error:
            print(f"the accessibility bus cannot be read: {error}", file=sys.stderr)
            return 2
        if extents is not None:
            print(extents.x, extents.y, extents.width, extents.height)
            return 0
        if time.monotonic() >= deadline:
            return 1
        time.sleep(0.05)


if __name__ == "__main__":
    sys.exit(main())
