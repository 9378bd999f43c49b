#!/usr/bin/env python3
"""Scores the references `vellumark-cli refs` cuts from real papers against their truth.

usage: score.py CLI DIR
For every DIR/NAME.pdf with a DIR/NAME.truth.json beside it, prints per paper and in total:
  whole    true references that come out as one entry of their own (recall)
  precise  entries that are such a reference (precision)
  dois     DOIs printed in the reference list that are found in the entries
An entry is a true reference when it starts where the reference starts (the first 20 letters and
digits, a leading list marker aside) and, when its text is shorter than the 200 characters the
entry shows, ends where it ends (letters and digits 90 % alike). Each reference and each entry
counts once. DOIs are compared without letter case and hyphens.
"""
import difflib
import json
import re
import subprocess
import sys
import unicodedata
from pathlib import Path

SHOWN = 200
START = 20
ALIKE = 0.9
MARKER = re.compile(r"^\s*\[?\d{1,3}[\].)]?\s+")


def letters(text):
    text = MARKER.sub("", text)
    text = unicodedata.normalize("NFKD", text)
    return "".join(c for c in text.casefold() if c.isalnum())


def same_reference(entry_title, truth_text):
    e, t = letters(entry_title), letters(truth_text)
    if len(e) < START or e[:START] != t[:START]:
        return len(e) >= 8 and e == t  # a very short reference
    if len(entry_title) >= SHOWN:  # cut for display: only its start can be compared
        t = t[: len(e)]
    return difflib.SequenceMatcher(None, e, t, autojunk=False).ratio() >= ALIKE


def bare(doi):
    """A DOI for comparison: the truth drops a hyphen that stands at a line break."""
    return doi.lower().replace("-", "")


def printed_dois(truth):
    """DOIs that the reference list prints (not those only in link annotations)."""
    out = []
    for ref in truth["references"]:
        doi = ref.get("doi")
        if doi and doi.lower() in re.sub(r"\s+", "", ref["text"]).lower():
            out.append(doi.lower())
    return out


def score(cli, pdf, truth):
    run = subprocess.run([cli, "refs", str(pdf)], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"{pdf.name}: {run.stderr.strip()}", file=sys.stderr)
        entries = []
    else:
        entries = json.loads(run.stdout)
    refs = truth["references"]
    used = set()
    whole = 0
    for ref in refs:
        for i, entry in enumerate(entries):
            if i not in used and same_reference(entry["title"], ref["text"]):
                used.add(i)
                whole += 1
                break
    found = {bare(e["doi"]) for e in entries if e.get("doi")}
    dois = printed_dois(truth)
    return len(refs), whole, len(entries), sum(1 for d in dois if bare(d) in found), len(dois)


def ratio(a, b):
    return f"{a / b:.2f}" if b else "  - "


def main():
    cli, folder = sys.argv[1], Path(sys.argv[2])
    rows = []
    for truth_file in sorted(folder.glob("*.truth.json")):
        pdf = folder / truth_file.name.replace(".truth.json", ".pdf")
        if pdf.exists():
            truth = json.loads(truth_file.read_text(encoding="utf-8"))
            rows.append((pdf.stem, *score(cli, pdf, truth)))
    print(f"{'paper':<26} {'refs':>5} {'whole':>6} {'recall':>6} {'entries':>8} "
          f"{'precision':>9} {'dois':>9} {'found':>6}")
    totals = [0] * 5
    for name, refs, whole, entries, doi_found, doi_count in rows:
        print(f"{name:<26} {refs:>5} {whole:>6} {ratio(whole, refs):>6} {entries:>8} "
              f"{ratio(whole, entries):>9} {doi_found:>4}/{doi_count:<4} {ratio(doi_found, doi_count):>6}")
        totals = [a + b for a, b in zip(totals, (refs, whole, entries, doi_found, doi_count))]
    refs, whole, entries, doi_found, doi_count = totals
    print(f"{'total':<26} {refs:>5} {whole:>6} {ratio(whole, refs):>6} {entries:>8} "
          f"{ratio(whole, entries):>9} {doi_found:>4}/{doi_count:<4} {ratio(doi_found, doi_count):>6}")


if __name__ == "__main__":
    main()
