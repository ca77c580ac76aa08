#!/usr/bin/env python3
"""Makes the network scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
the game server's message table, as a game ships it beside its scripts."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import scenario_assets as assets  # noqa: E402


def main(res):
    assets.write_text(os.path.join(res, "messages.txt"), "1001|login|01|uid|name#1002|chat|1|msg")


if __name__ == "__main__":
    main(sys.argv[1])
