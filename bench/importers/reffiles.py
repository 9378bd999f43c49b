#!/usr/bin/env python3
"""Measures `vellumark-cli import` against a folder of real reference files, each with a
FILE.truth.json beside it (entries, the DOIs and the titles without DOI a careful reading finds).
Prints one row per file and one per format: entries read against the truth, and DOIs found,
missed and taken wrongly. The folder is not part of the repository; without it the script says so.

usage: bench/importers/reffiles.py [BUILD_DIR] [FOLDER]   (FOLDER default ../shared/reffiles)
"""
import collections
import json
import os
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "..", "..", "shared", "reffiles")
if not os.path.isdir(folder):
    folder = os.path.join(root, "..", "shared", "reffiles")
if not os.path.isdir(folder):
    print("no reference files folder (looked for ../shared/reffiles): nothing measured")
    sys.exit(0)
cli = os.path.join(build, "bin", "vellumark-cli")


def title_key(title):
    # bibutils turns TeX quotes into typographic ones; the words are what a title search uses.
    for q in "‘’“”\"`":
        title = title.replace(q, "'")
    return " ".join(title.lower().split()).rstrip(".")


rows = []
for fmt in sorted(os.listdir(folder)):
    sub = os.path.join(folder, fmt)
    if not os.path.isdir(sub):
        continue
    for name in sorted(os.listdir(sub)):
        if name.endswith(".truth.json"):
            continue
        truth_path = os.path.join(sub, name + ".truth.json")
        if not os.path.exists(truth_path):
            continue
        truth = json.load(open(truth_path, encoding="utf-8"))
        run = subprocess.run([cli, "import", os.path.join(sub, name)], capture_output=True)
        entries = [json.loads(l) for l in run.stdout.decode().splitlines() if l.strip()]
        want = {d.lower() for d in truth["dois"]}
        got = {e["doi"].lower() for e in entries if e["doi"]}
        titles_wanted = {title_key(t) for t in truth.get("titles_without_doi", []) if t}
        titles_got = {title_key(e["title"]) for e in entries if not e["doi"] and e["title"]}
        rows.append({
            "format": fmt, "file": name, "read_as": entries[0]["format"] if entries else "-",
            "entries": len(entries), "truth_entries": truth["entries"],
            "dois": len(got & want), "truth_dois": len(want),
            "missed": sorted(want - got), "wrong": sorted(got - want),
            "titles": len(titles_got & titles_wanted), "truth_titles": len(titles_wanted),
            "status": run.returncode,
        })

print(f"{'format':12} {'file':45} {'read as':11} {'entries':>11} {'DOIs':>9} {'wrong':>5} {'titles':>9}")
for r in rows:
    print(f"{r['format']:12} {r['file'][:45]:45} {r['read_as']:11} "
          f"{r['entries']:>5}/{r['truth_entries']:<5} {r['dois']:>4}/{r['truth_dois']:<4} "
          f"{len(r['wrong']):>5} {r['titles']:>4}/{r['truth_titles']:<4}")
    for d in r["missed"][:5]:
        print(f"{'':14}missed {d}")
    for d in r["wrong"][:5]:
        print(f"{'':14}wrong  {d}")

print()
print(f"{'format':12} {'files':>5} {'entries':>13} {'DOIs found':>13} {'wrong DOIs':>10}")
totals = collections.OrderedDict()
for r in rows:
    t = totals.setdefault(r["format"], [0, 0, 0, 0, 0, 0])
    t[0] += 1
    t[1] += r["entries"]
    t[2] += r["truth_entries"]
    t[3] += r["dois"]
    t[4] += r["truth_dois"]
    t[5] += len(r["wrong"])
for fmt, t in totals.items():
    print(f"{fmt:12} {t[0]:>5} {t[1]:>6}/{t[2]:<6} {t[3]:>6}/{t[4]:<6} {t[5]:>10}")
