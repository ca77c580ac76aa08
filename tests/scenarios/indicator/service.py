#!/usr/bin/env python3
"""The activity indicator scenario's X server and its eyes: an Xvfb of its
own and the loopback server that saves what kite-app's window shows
(common/x_window_service.py)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import x_window_service  # noqa: E402

if __name__ == "__main__":
    x_window_service.main()
