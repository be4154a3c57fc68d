#!/usr/bin/env python3
"""docs/scenarios.md against the runner: every form `fpsgame run --commands` prints is in it (in
backticks, as the reference tables write it), every example script in it (a plain ``` block)
runs and passes, and the README links it. Usage: scenario_docs_test.py FPSGAME SOURCE_DIR."""
import os
import subprocess
import sys
import tempfile

FPSGAME, SOURCE = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


doc_path = os.path.join(SOURCE, "docs", "scenarios.md")
with open(doc_path, encoding="utf-8") as f:
    doc = f.read()
# Markdown tables escape the pipe of a|b.
plain = doc.replace("\\|", "|")

forms = subprocess.run([FPSGAME, "run", "--commands"], capture_output=True, text=True, check=True).stdout
lines = [l for l in forms.splitlines() if l]
check(len(lines) > 50, f"run --commands printed {len(lines)} forms")
for form in lines:
    check(f"`{form}`" in plain, f"docs/scenarios.md does not give the form `{form}`")

blocks, current = [], None
for line in doc.splitlines():
    if line.startswith("```"):
        if current is None:
            current = [] if line == "```" else "other"
        else:
            if current != "other":
                blocks.append("\n".join(current) + "\n")
            current = None
    elif isinstance(current, list):
        current.append(line)
check(len(blocks) >= 3, f"{len(blocks)} example scripts")
with tempfile.TemporaryDirectory() as tmp:
    for i, text in enumerate(blocks):
        path = os.path.join(tmp, f"example{i + 1}.scn")
        with open(path, "w") as f:
            f.write(text)
        run = subprocess.run([FPSGAME, "run", "--scenes", os.path.join(SOURCE, "scenes"), path],
                             capture_output=True, text=True)
        check(run.returncode == 0, f"example {i + 1} does not pass:\n{text}{run.stdout[-2000:]}{run.stderr}")

with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
    check("docs/scenarios.md" in f.read(), "the README does not link docs/scenarios.md")

if failures:
    sys.exit(f"{len(failures)} checks failed")
print(f"scenario docs: {len(lines)} forms documented, {len(blocks)} examples pass")
