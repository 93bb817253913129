#!/usr/bin/env python3
"""Scores article extractions as the article-extraction benchmark does.

Each text is split into words (runs of Unicode word characters, case kept),
words into shingles of four (a text of one to three words is one shingle),
and each page's shingle multisets are compared with the ground truth's:
precision is averaged over the pages whose extraction has a shingle, recall
over all pages with a ground truth (an empty extraction counts 0), and F1 is
the harmonic mean of the two averages.

  bench_fulltext.py score PAGES_DIR NAME=OUTPUT.json ...
      prints a row for each: F1, precision, recall, accuracy; an output may
      be the benchmark's shape or wrapped in {"output": ...}.
  bench_fulltext.py readability-lxml PAGES_DIR OUT.json
      runs readability-lxml on every page, its summary made text.
  bench_fulltext.py report PAGES_DIR RESULT.json NAME=OUTPUT.json[,TIMES[,PEAK]] ...
      scores each output, with the median and slowest seconds of a page
      from TIMES (lines "<id> <seconds> [<seconds>]": the last column
      counts) and the peak memory from PEAK (a file holding KiB), prints a
      table and writes it as JSON.
"""
import collections
import gzip
import json
import os
import re
import sys
import time

WORD = re.compile(r"\w+", re.UNICODE)


def shingles(text):
    words = WORD.findall(text or "")
    if not words:
        return collections.Counter()
    if len(words) < 4:
        return collections.Counter([tuple(words)])
    return collections.Counter(tuple(words[i:i + 4]) for i in range(len(words) - 3))


def page_counts(truth, extracted):
    t, e = shingles(truth), shingles(extracted)
    tp = sum(min(count, e[s]) for s, count in t.items())
    fp = sum(e.values()) - tp
    fn = sum(t.values()) - tp
    return tp, fp, fn, bool(e), bool(t)


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    if isinstance(data, dict) and "output" in data and isinstance(data["output"], dict):
        data = data["output"]
    return data


def score(truth, output, field="articleBody"):
    precisions, recalls, exact = [], [], 0
    for key, item in truth.items():
        extracted = (output.get(key) or {}).get(field, "") or ""
        tp, fp, fn, has_e, has_t = page_counts(item["articleBody"], extracted)
        if has_e:
            precisions.append(tp / (tp + fp) if tp + fp else 0.0)
        if has_t:
            recalls.append(tp / (tp + fn) if tp + fn else 0.0)
        exact += WORD.findall(item["articleBody"]) == WORD.findall(extracted)
    p = sum(precisions) / len(precisions) if precisions else 0.0
    r = sum(recalls) / len(recalls) if recalls else 0.0
    f1 = 2 * p * r / (p + r) if p + r else 0.0
    return f1, p, r, exact / len(truth)


def truth_of(pages):
    with open(os.path.join(pages, "ground-truth.json"), encoding="utf-8") as f:
        return json.load(f)


def main(argv):
    if len(argv) >= 3 and argv[1] == "score":
        truth = truth_of(argv[2])
        rows = {}
        for peer in argv[3:]:
            name, _, path = peer.partition("=")
            field = "articleBody"
            if ":" in name:
                name, field = name.split(":", 1)
            f1, p, r, acc = score(truth, load(path), field)
            rows[name] = {"f1": f1, "precision": p, "recall": r, "accuracy": acc}
            print(f"{name:24} F1 {f1:.3f}  precision {p:.3f}  recall {r:.3f}  accuracy {acc:.3f}")
        return rows
    if len(argv) >= 4 and argv[1] == "report":
        report(argv[2], argv[3], argv[4:])
        return None
    if len(argv) == 4 and argv[1] == "readability-lxml":
        run_readability(argv[2], argv[3])
        return None
    print(__doc__, file=sys.stderr)
    sys.exit(2)


def seconds_of(path, column):
    values = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 2 and len(fields[0]) == 64:
                values.append(float(fields[column]))
    values.sort()
    return values[len(values) // 2], values[-1]


def report(pages, result_path, peers):
    truth = truth_of(pages)
    rows = []
    for peer in peers:
        name, _, rest = peer.partition("=")
        parts = rest.split(",")
        field = "articleBody"
        if ":" in name:
            name, field = name.split(":", 1)
        row = {"name": name}
        if parts[0]:
            f1, p, r, acc = score(truth, load(parts[0]), field)
            row.update(f1=round(f1, 4), precision=round(p, 4), recall=round(r, 4), accuracy=round(acc, 4))
        if len(parts) > 1 and parts[1]:
            column = -1
            if "@" in parts[1]:
                parts[1], column = parts[1].split("@")
                column = int(column)
            median, slowest = seconds_of(parts[1], column)
            row.update(median_ms=round(median * 1000, 3), slowest_ms=round(slowest * 1000, 2))
        if len(parts) > 2 and parts[2]:
            with open(parts[2], encoding="utf-8") as f:
                row["peak_mib"] = round(int(f.read().split()[0]) / 1024, 1)
        rows.append(row)
    print(f"{'':28} {'F1':>6} {'prec.':>6} {'recall':>6}  {'median ms':>9} {'slowest ms':>10} {'peak MiB':>8}")
    for row in rows:
        def cell(key, width, form):
            return format(row[key], form).rjust(width) if key in row else "-".rjust(width)
        print(f"{row['name']:28} {cell('f1', 6, '.3f')} {cell('precision', 6, '.3f')} {cell('recall', 6, '.3f')}"
              f"  {cell('median_ms', 9, '.2f')} {cell('slowest_ms', 10, '.1f')} {cell('peak_mib', 8, '.1f')}")
    with open(result_path, "w", encoding="utf-8") as f:
        json.dump({"pages": len(truth), "rows": rows}, f, indent=1)
        f.write("\n")


def run_readability(pages, out_path):
    """readability-lxml's summary, made text as the benchmark made it: the
    text of its blocks, one a line. Per page CPU seconds go to stderr."""
    import lxml.html
    from readability import Document
    out = {}
    folder = os.path.join(pages, "html")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".html.gz"):
            continue
        with gzip.open(os.path.join(folder, name)) as f:
            html = f.read().decode("utf-8", "replace")
        start = time.process_time()
        try:
            summary = Document(html).summary(html_partial=True)
            text = "\n".join(t.strip() for t in lxml.html.fromstring(summary).itertext() if t.strip())
        except Exception:  # a page it cannot read counts as empty
            text = ""
        seconds = time.process_time() - start
        key = name[:-len(".html.gz")]
        out[key] = {"articleBody": text}
        print(f"{key} {seconds:.6f}", file=sys.stderr)
    with open(out_path, "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv)
