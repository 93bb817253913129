// Readability.js on linkedom over every page of a benchmark folder: its
// textContent as the article, as the benchmark stores Readability.js's
// output; per page CPU seconds on standard error. Its modules come from the
// folder NODE_PATH names (scripts/bench-fulltext.sh installs them there).
//   node bench_fulltext_readability.js PAGES_DIR OUT_JSON
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { parseHTML } = require('linkedom');
const { Readability } = require('@mozilla/readability');

const [pages, outPath] = process.argv.slice(2);
const folder = path.join(pages, 'html');
const out = {};
for (const name of fs.readdirSync(folder).filter((n) => n.endsWith('.html.gz')).sort()) {
  const html = zlib.gunzipSync(fs.readFileSync(path.join(folder, name))).toString('utf8');
  const start = process.cpuUsage();
  let text = '';
  try {
    const { document } = parseHTML(html);
    const article = new Readability(document).parse();
    text = (article && article.textContent) || '';
  } catch (e) {
    text = '';
  }
  const used = process.cpuUsage(start);
  const key = name.slice(0, -'.html.gz'.length);
  out[key] = { articleBody: text };
  process.stderr.write(`${key} ${((used.user + used.system) / 1e6).toFixed(6)}\n`);
}
fs.writeFileSync(outPath, JSON.stringify(out));
