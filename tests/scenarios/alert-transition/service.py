#!/usr/bin/env python3
"""The alert-during-a-transition scenario's X server and its hands: an Xvfb
of its own and the loopback server that taps into kite-app's window and
saves what the window shows (common/x_window_service.py)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import x_window_service  # noqa: E402

if __name__ == "__main__":
    x_window_service.main()
