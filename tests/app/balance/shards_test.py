"""The shards of a balance run, started as docs/balance.md says (GNU parallel, the local machine
as its only host), merge into the CSV and report of one whole run; the Kubernetes manifest of
docs/ is a Job whose command balance accepts and whose completions are its shard count."""
import os
import re
import shlex
import subprocess
import sys
import tempfile

import yaml

fpsgame, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
docs = os.path.join(source, "docs")
files = ["--scenes", os.path.join(source, "scenes"), "--build-settings", os.path.join(source, "config", "build-settings.json")]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


text = open(os.path.join(docs, "balance.md"), encoding="utf-8").read()
line = re.search(r"<!-- parallel-line -->\n\s+(parallel .*)\n", text).group(1)
# The same line, small enough for a test: the local machine for the hosts, one level, two runs.
small = "--runs 2 --levels subway:1 --guns UMP,M416,Sniper1 --jobs 1 " + " ".join(shlex.quote(f) for f in files)
local = line.replace("--sshlogin host1,host2,host3", "--sshlogin :").replace("--runs 20 --levels all --jobs 4", small)
local = local.replace("fpsgame balance", shlex.quote(fpsgame) + " balance")
with tempfile.TemporaryDirectory() as tmp:
    run = subprocess.run(["bash", "-c", local], cwd=tmp, capture_output=True, text=True)
    check(run.returncode == 0, "parallel failed: " + run.stderr)
    parts = [os.path.join(tmp, "part-%d.csv" % k) for k in (1, 2, 3)]
    merged = subprocess.run([fpsgame, "balance", "merge", *parts, "-o", os.path.join(tmp, "merged.html")],
                            capture_output=True, text=True)
    whole = subprocess.run([fpsgame, "balance", *shlex.split(small), "-o", os.path.join(tmp, "whole.html")],
                           capture_output=True, text=True)
    check(whole.returncode == 0 and merged.returncode == 0, "merge or whole run failed: " + merged.stderr + whole.stderr)
    check(len(whole.stdout.splitlines()) == 4, "the whole run has not three rows: " + whole.stdout)
    check(merged.stdout == whole.stdout, "merged CSV differs:\n" + merged.stdout + "\n" + whole.stdout)
    check(os.path.exists(os.path.join(tmp, "merged.html")) and open(os.path.join(tmp, "merged.html"), "rb").read() == open(os.path.join(tmp, "whole.html"), "rb").read(),
          "merged report differs")

job = yaml.safe_load(open(os.path.join(docs, "balance-job.yaml"), encoding="utf-8"))
settings = job["spec"]
check(job["kind"] == "Job" and settings["completionMode"] == "Indexed", "not an Indexed Job")
command = " ".join(settings["template"]["spec"]["containers"][0]["args"])
shard = re.search(r"--shard \$\(\(JOB_COMPLETION_INDEX \+ 1\)\)/(\d+)", command)
check(shard is not None, "no --shard from the completion index: " + command)
if shard:
    check(settings["completions"] == int(shard.group(1)), "completions differ from the shard count")
    # Its balance command, for the first pod, with a tiny level choice: balance accepts it.
    args = re.search(r"fpsgame balance (.*?) >", command).group(1)
    args = args.replace("$((JOB_COMPLETION_INDEX + 1))", "1")
    args = re.sub(r"--runs \d+ --levels \w+", "--runs 1 --levels subway:1 --guns UMP", args)
    pod = subprocess.run([fpsgame, "balance", *shlex.split(args), *files], capture_output=True, text=True)
    check(pod.returncode == 0 and pod.stdout.startswith("campaign,level,gun,"), "the pod's command fails: " + pod.stderr)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
