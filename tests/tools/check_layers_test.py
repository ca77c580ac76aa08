#!/usr/bin/env python3
"""tools/check_layers.py on small trees: what it flags and what it lets pass."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_layers.py")

LAYERS = """\
layer kite/base
layer kite/platform
layer kite/audio kite/network
layer app
backend kite/platform/linux curl/ unistd.h
entry kite/platform/linux app/main.cpp
"""


class CheckLayers(unittest.TestCase):
    def run_tool(self, files, known=None):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "tools"))
            with open(os.path.join(root, "tools", "layers.txt"), "w") as f:
                f.write(LAYERS)
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            args = [sys.executable, TOOL, root]
            if known is not None:
                with open(os.path.join(root, "known.txt"), "w") as f:
                    f.write("".join(k + "\n" for k in known))
                args.append("--known=" + os.path.join(root, "known.txt"))
            proc = subprocess.run(args, capture_output=True, text=True)
            return proc.returncode, proc.stdout

    def test_cases(self):
        cases = [
            # (file, its text, fault expected)
            ("kite/platform/File.cpp", '#include "kite/base/Ref.h"\n', False),
            ("kite/platform/File.cpp", '#include "kite/platform/Other.h"\n', False),
            ("kite/base/Ref.cpp", '#include "kite/platform/File.h"\n', "a layer above"),
            ("kite/audio/Sound.cpp", '#include "kite/network/Http.h"\n', "a peer of its layer"),
            ("kite/network/Http.cpp", "#include <curl/curl.h>\n", "a platform interface outside kite/platform/linux"),
            ("kite/platform/linux/Http.cpp", "#include <curl/curl.h>\n#include <unistd.h>\n", False),
            ("kite/audio/Sound.cpp", '#include "kite/platform/linux/X.h"\n', "a backend's own header"),
            ("app/main.cpp", '#include "kite/platform/linux/X.h"\n', False),
            ("app/Other.cpp", '#include "kite/platform/linux/X.h"\n', "a backend's own header"),
            ("kite/base/Ref.cpp", "#include <string>\n#include <sys/types.h>\n", False),
        ]
        for path, text, why in cases:
            with self.subTest(path=path, text=text):
                rc, out = self.run_tool({path: text})
                if why:
                    self.assertEqual(1, rc, out)
                    self.assertIn("(%s)" % why, out)
                else:
                    self.assertEqual(0, rc, out)

    def test_known_faults_pass_and_gone_ones_fail(self):
        files = {"kite/base/Ref.cpp": '#include "kite/platform/File.h"\n'}
        rc, out = self.run_tool(files, known=["kite/base/Ref.cpp -> kite/platform/File.h"])
        self.assertEqual(0, rc, out)
        rc, out = self.run_tool({"kite/base/Ref.cpp": ""}, known=["kite/base/Ref.cpp -> kite/platform/File.h"])
        self.assertEqual(1, rc, out)
        self.assertIn("no longer included", out)


if __name__ == "__main__":
    unittest.main()
