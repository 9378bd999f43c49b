#!/usr/bin/env python3
"""Writes N generated records as RIS, BibTeX, MEDLINE, CSL-JSON and CSV into a folder."""
import json
import os
import sys

folder, n = sys.argv[1], int(sys.argv[2])
ABSTRACT = ("Background: a study of things. Methods: many were measured over years. "
            "Results: the effect was large and the confidence interval narrow. ") * 4


def record(i):
    doi = f"10.{5000 + i % 90000}/journal.{i:06d}"
    return {
        "title": f"Generated paper number {i} on the effect of x on y",
        "authors": [f"Author{i % 97}, A.", f"Other{i % 89}, B. C."],
        "year": 1990 + i % 35, "doi": doi, "address": i % 10 == 0, "abstract": ABSTRACT,
        "pmid": str(10000000 + i),
    }


recs = [record(i) for i in range(n)]
with open(os.path.join(folder, "large.ris"), "w") as f:
    for r in recs:
        f.write("TY  - JOUR\n")
        f.write(f"TI  - {r['title']}\n")
        for a in r["authors"]:
            f.write(f"AU  - {a}\n")
        f.write(f"PY  - {r['year']}\nJO  - Journal of Generated Results\nAB  - {r['abstract']}\n")
        f.write("KW  - one\nKW  - two\n")
        f.write(f"UR  - https://doi.org/{r['doi']}\n" if r["address"] else f"DO  - {r['doi']}\n")
        f.write("ER  - \n\n")
with open(os.path.join(folder, "large.bib"), "w") as f:
    for i, r in enumerate(recs):
        link = f"url = {{https://doi.org/{r['doi']}}}" if r["address"] else f"doi = {{{r['doi']}}}"
        f.write(f"@article{{key{i},\n  title = {{{r['title']}}},\n  author = {{{' and '.join(r['authors'])}}},\n"
                f"  year = {{{r['year']}}},\n  journal = {{Journal of Generated Results}},\n"
                f"  abstract = {{{r['abstract']}}},\n  {link}\n}}\n\n")
with open(os.path.join(folder, "large.nbib"), "w") as f:
    for r in recs:
        f.write(f"PMID- {r['pmid']}\nTI  - {r['title']}\nAB  - {r['abstract']}\n")
        for a in r["authors"]:
            f.write(f"AU  - {a}\n")
        f.write(f"DP  - {r['year']}\nAID - {r['doi']} [doi]\n\n")
with open(os.path.join(folder, "large.json"), "w") as f:
    json.dump([{"id": f"k{i}", "type": "article-journal", "title": r["title"], "DOI": r["doi"],
                "abstract": r["abstract"], "issued": {"date-parts": [[r["year"]]]}}
               for i, r in enumerate(recs)], f)
with open(os.path.join(folder, "large.csv"), "w") as f:
    f.write("Authors,Title,Year,DOI,Abstract,PubMed ID\r\n")
    for r in recs:
        f.write(f"\"{'; '.join(r['authors'])}\",\"{r['title']}\",{r['year']},{r['doi']},"
                f"\"{r['abstract']}\",{r['pmid']}\r\n")
