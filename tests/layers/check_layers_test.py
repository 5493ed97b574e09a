#!/usr/bin/env python3
"""scripts/check-layers.py on small source trees written for each case."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-layers.py")

LAYERS = """# Order

Top first.

- `tool/`
- `station/shell/`
- `station/filing/` `station/intake/`
- `common/text/`
"""

# Every include runs downward. Also: a header beside its file, a subfolder
# that belongs to its folder, and a header that is not ours.
CLEAN = {
    "LAYERS.md": LAYERS,
    "tool/main.cpp": '#include "toolmodule.h"\n#include "shell/mainform.h"\n',
    "tool/toolmodule.h": "#pragma once\n",
    "station/shell/mainform.h": '#pragma once\n#include "filing/pdf/writer.h"\n#include "text/cp932.h"\n',
    "station/filing/pdf/writer.h": '#pragma once\n#include "filing/save.h"\n#include "text/cp932.h"\n'
                                   '#include "dcmtk/config/osconfig.h"\n#include <QString>\n',
    "station/filing/save.h": "#pragma once\n",
    "station/intake/scan.cpp": '#include "text/cp932.h"\n',
    "common/text/cp932.h": "#pragma once\n",
}


def run_checker(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = os.path.join(root, "src", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        os.makedirs(os.path.join(root, "src"), exist_ok=True)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.splitlines(), done.stderr


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out, err = run_checker(CLEAN)
        self.assertEqual(code, 0, out + [err])
        self.assertEqual(out, ["check-layers: 7 files, every include runs downward"])

    def test_each_fault_is_one_line_naming_file_line_header_and_folders(self):
        cases = [
            ("upward", {"common/text/cp932.cpp": '#include "text/cp932.h"\n#include "shell/mainform.h"\n'},
             ['src/common/text/cp932.cpp:2: "shell/mainform.h": common/text/ includes station/shell/, which is above it']),
            ("upward from a subfolder", {"station/filing/pdf/writer.cpp": '\n\n#include "shell/mainform.h"\n'},
             ['src/station/filing/pdf/writer.cpp:3: "shell/mainform.h": station/filing/ includes station/shell/, which is above it']),
            ("peer", {"station/intake/scan.cpp": '#include "filing/save.h"\n'},
             ['src/station/intake/scan.cpp:1: "filing/save.h": station/intake/ includes station/filing/, its peer']),
            ("file in an unlisted folder", {"station/cover/face.cpp": '#include "text/cp932.h"\n'},
             ["src/station/cover/face.cpp: its folder is not in src/LAYERS.md"]),
            ("header in an unlisted folder",
             {"station/intake/scan.cpp": '#include "dicom/reader.h"\n', "station/dicom/reader.h": "#pragma once\n"},
             ["src/station/dicom/reader.h: its folder is not in src/LAYERS.md",
              'src/station/intake/scan.cpp:1: "dicom/reader.h": station/intake/ includes station/dicom/, which is not in src/LAYERS.md']),
            ("file outside every folder", {"loose.h": "#pragma once\n"},
             ["src/loose.h: its folder is not in src/LAYERS.md"]),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                code, out, err = run_checker({**CLEAN, **change})
                self.assertEqual(code, 1, out + [err])
                self.assertEqual(out, expected)

    def test_unreadable_order_or_no_sources_fail_loudly(self):
        without_order = {k: v for k, v in CLEAN.items() if k != "LAYERS.md"}
        cases = [
            ("no LAYERS.md", without_order, "cannot read the order"),
            ("no folders listed", {**CLEAN, "LAYERS.md": "# Order\n\n- tool, shell\n"}, "no folders listed"),
            ("folder listed twice", {**CLEAN, "LAYERS.md": LAYERS + "- `tool/`\n"}, "listed twice"),
            ("no source files", {"LAYERS.md": LAYERS}, "no source files"),
        ]
        for name, files, message in cases:
            with self.subTest(name):
                code, out, err = run_checker(files)
                self.assertEqual(code, 2, out + [err])
                self.assertIn(message, err)


if __name__ == "__main__":
    unittest.main()
