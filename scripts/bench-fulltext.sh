#!/usr/bin/env bash
# The quality, speed and memory of KIV's article extraction on the article
# benchmark's pages (../shared/article-pages beside the checkout, or
# KIV_ARTICLE_PAGES), beside readability-lxml (Debian's python3-readability)
# and Readability.js 0.6.0 on linkedom (from npm, installed into
# build/bench-fulltext/node), both run here in the same run, and
# trafilatura's stored output. F1, precision and recall as the benchmark
# defines them (4-word shingles, averaged per page); CPU time of a page
# (median, slowest); peak memory of the whole run. KIV is measured as the
# message shows the article's words (links as their text) and as delivered
# (with the links' marks and address list); its parse alone (charset and
# libxml2's tree) is timed too. Writes build/bench-fulltext/result.json.
#   scripts/bench-fulltext.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pages=${KIV_ARTICLE_PAGES:-$root/../shared/article-pages}
[ -f "$pages/ground-truth.json" ] || { echo "bench-fulltext: no benchmark pages in $pages" >&2; exit 1; }
pages=$(cd "$pages" && pwd)
work="$root/build/bench-fulltext"
mkdir -p "$work/node"
python=/usr/bin/python3

if ! $python -c 'import readability' 2>/dev/null; then
  apt-get install -y -qq --no-install-recommends python3-readability >/dev/null
fi
if [ ! -f "$work/node/node_modules/@mozilla/readability/package.json" ]; then
  (cd "$work/node" && npm install --silent --no-audit --no-fund @mozilla/readability@0.6.0 linkedom >/dev/null)
fi

build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIV_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target fulltext_bench >/dev/null
bench="$build/tests/bench/fulltext_bench"
peak() { /usr/bin/time -f %M -o "$1" "${@:2}"; }

peak "$work/kiv.peak" "$bench" "$work" "$pages" "$work/kiv.json" 3 extract 2>"$work/kiv.times"
peak "$work/parse.peak" "$bench" "$work" "$pages" "$work/parse.json" 3 parse 2>"$work/parse.times"
peak "$work/readability-lxml.peak" $python "$root/scripts/bench_fulltext.py" readability-lxml "$pages" \
  "$work/readability-lxml.json" 2>"$work/readability-lxml.times"
NODE_PATH="$work/node/node_modules" peak "$work/readability-js.peak" node "$root/scripts/bench_fulltext_readability.js" \
  "$pages" "$work/readability-js.json" 2>"$work/readability-js.times"

$python "$root/scripts/bench_fulltext.py" report "$pages" "$work/result.json" \
  "KIV=$work/kiv.json,$work/kiv.times@2,$work/kiv.peak" \
  "KIV as delivered:delivered=$work/kiv.json" \
  "KIV parse alone=,$work/parse.times@1,$work/parse.peak" \
  "readability-lxml=$work/readability-lxml.json,$work/readability-lxml.times,$work/readability-lxml.peak" \
  "Readability.js=$work/readability-js.json,$work/readability-js.times,$work/readability-js.peak" \
  "trafilatura (stored)=$pages/output/trafilatura.json"
