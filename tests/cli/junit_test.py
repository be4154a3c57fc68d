#!/usr/bin/env python3
"""`fpsgame run --junit FILE` as a CI server reads it: the report parses as XML and has the shape
of the usual JUnit schema (testsuites > testsuite > testcase, a failure or an error per failed
case with a message), one case per script, each failure naming FILE:LINE and the reason.
Usage: junit_test.py FPSGAME."""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FPSGAME = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


# What the common JUnit schema allows on each element (Ant's, as Jenkins and GitLab read it,
# with the file and assertions attributes those readers take as well).
ALLOWED = {
    "testsuites": {"name", "tests", "failures", "errors", "time", "disabled"},
    "testsuite": {"name", "tests", "failures", "errors", "skipped", "time", "timestamp", "hostname", "id",
                  "package", "disabled", "file"},
    "testcase": {"name", "classname", "time", "assertions", "status", "file", "line"},
    "failure": {"message", "type"},
    "error": {"message", "type"},
}
CHILDREN = {"testsuites": {"testsuite"}, "testsuite": {"testcase", "properties", "system-out", "system-err"},
            "testcase": {"failure", "error", "skipped", "system-out", "system-err"}, "failure": set(),
            "error": set()}


def shape(element):
    check(element.tag in ALLOWED, f"unknown element <{element.tag}>")
    if element.tag not in ALLOWED:
        return
    extra = set(element.attrib) - ALLOWED[element.tag]
    check(not extra, f"<{element.tag}> has attributes outside the schema: {extra}")
    for child in element:
        check(child.tag in CHILDREN[element.tag], f"<{child.tag}> inside <{element.tag}>")
        shape(child)
    if element.tag == "testcase":
        verdicts = [c for c in element if c.tag in ("failure", "error", "skipped")]
        check(len(verdicts) <= 1, f"testcase {element.get('name')} has {len(verdicts)} verdicts")
    for number in ("tests", "failures", "errors", "skipped"):
        if number in element.attrib:
            check(element.get(number).isdigit(), f"<{element.tag} {number}=...> is not a count")
    if "time" in element.attrib:
        float(element.get("time"))


with tempfile.TemporaryDirectory() as tmp:
    scripts = {
        "pass.scn": 'boot\nwait 9\nexpect scene "MainMenu"\n',
        "fail.scn": 'boot\nexpect scene "Startup"\nexpect store "a<b> & \\"c\\"" == 5 # a comment\n',
        "typo.scn": 'boot\nexpect scene "Startup"\nwiat 6\n',
        "empty.scn": "boot\n",
    }
    paths = []
    for name, text in scripts.items():
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(text)
        paths.append(path)
    paths.append(os.path.join(tmp, "gone.scn"))
    report = os.path.join(tmp, "report.xml")
    run = subprocess.run([FPSGAME, "run", "--junit", report] + paths, capture_output=True, text=True)
    check(run.returncode == 2, f"exit {run.returncode}, not 2 (a script error)")
    check(run.stdout.endswith("3 passed, 4 failed\n"), f"closing line: {run.stdout!r}")

    root = ET.parse(report).getroot()
    shape(root)
    check(root.tag == "testsuites", f"root <{root.tag}>")
    suites = root.findall("testsuite")
    check(len(suites) == 1, f"{len(suites)} test suites, not one per run")
    cases = {c.get("name"): c for c in suites[0].findall("testcase")}
    check(sorted(cases) == sorted(paths), f"cases {sorted(cases)}")
    suite = suites[0]
    check((suite.get("tests"), suite.get("failures"), suite.get("errors")) == ("5", "2", "2"),
          f"suite counts {suite.attrib}")

    def verdict(name):
        case = cases.get(os.path.join(tmp, name))
        return None if case is None else (list(case) or [None])[0]

    check(verdict("pass.scn") is None, "the passing script has a verdict")
    counted = {n: cases[os.path.join(tmp, n)].get("assertions") for n in ("pass.scn", "fail.scn", "typo.scn", "empty.scn")
               if os.path.join(tmp, n) in cases}
    check(counted == {"pass.scn": "1", "fail.scn": "2", "typo.scn": "1", "empty.scn": "0"},
          f"expectations counted per case: {counted}")
    fail = verdict("fail.scn")
    check(fail is not None and fail.tag == "failure", "the failing script has no <failure>")
    if fail is not None:
        where = os.path.join(tmp, "fail.scn")
        want = f'{where}:3: expect store "a<b> & \\"c\\"" == 5: got absent'
        check(fail.get("message") == want, f"failure message {fail.get('message')!r}, not {want!r}")
        check(fail.text == want + "\n", f"failure text {fail.text!r}")
    typo = verdict("typo.scn")
    check(typo is not None and typo.tag == "error" and
          typo.get("message", "").startswith(os.path.join(tmp, "typo.scn") + ":3: unknown command \"wiat\""),
          f"the mistyped script: {None if typo is None else typo.attrib}")
    empty = verdict("empty.scn")
    check(empty is not None and empty.tag == "failure" and "no expectation" in empty.get("message", ""),
          f"the empty script: {None if empty is None else empty.attrib}")
    gone = verdict("gone.scn")
    check(gone is not None and gone.tag == "error" and "cannot read the script" in gone.get("message", ""),
          f"the missing script: {None if gone is None else gone.attrib}")

    # A report that cannot be written stops before anything runs.
    bad = subprocess.run([FPSGAME, "run", "--junit", os.path.join(tmp, "no", "such", "r.xml"), paths[0]],
                         capture_output=True, text=True)
    check(bad.returncode == 2 and "cannot write the JUnit report" in bad.stderr and bad.stdout == "",
          f"unwritable report: {bad.returncode} {bad.stderr!r} {bad.stdout!r}")

if failures:
    sys.exit(f"{len(failures)} checks failed")
print("junit: all checks passed")
