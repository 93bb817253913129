// Runs KIV's article extraction and its HTML-to-text conversion on every
// page of a benchmark folder (html/<id>.html.gz) and writes the texts as
// JSON, {"<id>": {"articleBody": "...", "delivered": "..."}}: articleBody
// is the article's words as the message shows them without the links'
// marks and address list, delivered the message text itself. On standard
// error, a line a page: its id, the seconds of the page's charset and
// parse alone, and of the whole extraction (CPU time, the best of ROUNDS).
// The item's title is what a feed would give: the page's og:title, else
// its <title>.
//   fulltext_bench WORK PAGES_DIR OUT_JSON [ROUNDS] [parse|extract]
// With parse or extract, only that is run (for a peak memory of its own).
#include "feed/article/article_extraction.h"
#include "feed/article/article_nodes.h"
#include "feed/article/page_charset.h"
#include "feed/article/page_tree.h"
#include "feed/fetch/inflate.h"
#include "feed/read/html_text.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <time.h>
#include <vector>

namespace {

double cpu_seconds()
{
    struct timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct FileInput {
    FILE *file;
};

int read_file(void *context, unsigned char *buffer, unsigned size)
{
    size_t got = fread(buffer, 1, size, static_cast<FileInput *>(context)->file);
    return int(got);
}

int append(void *context, const unsigned char *bytes, unsigned size)
{
    static_cast<std::string *>(context)->append(reinterpret_cast<const char *>(bytes), size);
    return 1;
}

bool gunzip(const std::string &path, std::string *out)
{
    FileInput input = {fopen(path.c_str(), "rb")};
    if (!input.file)
        return false;
    int result = inflate_stream(InflateGzip, read_file, &input, append, out);
    fclose(input.file);
    return result == InflateDone;
}

std::string page_title(const std::string &page)
{
    std::string utf8, title;
    page_to_utf8(page.data(), page.size(), nullptr, &utf8);
    xmlDoc *tree = parse_page(utf8.data(), utf8.size());
    const xmlNode *root = tree ? xmlDocGetRootElement(tree) : nullptr;
    for (const xmlNode *n = root; n && title.empty(); n = next_in(n, root)) {
        const char *property = node_attribute(n, "property");
        if (is_named(n, "meta") && property && strcmp(property, "og:title") == 0 && node_attribute(n, "content"))
            title = node_attribute(n, "content");
    }
    for (const xmlNode *n = root; n && title.empty(); n = next_in(n, root))
        if (is_named(n, "title"))
            title = node_text(n);
    free_page_tree(tree);
    return title;
}

void json_string(FILE *out, const std::string &text)
{
    fputc('"', out);
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            fprintf(out, "\\%c", c);
        else if (c == '\n')
            fputs("\\n", out);
        else if (c < 0x20)
            fprintf(out, "\\u%04x", c);
        else
            fputc(c, out);
    }
    fputc('"', out);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: fulltext_bench WORK PAGES_DIR OUT_JSON [ROUNDS] [parse|extract]\n");
        return 2;
    }
    std::string folder = std::string(argv[2]) + "/html";
    int rounds = argc > 4 ? atoi(argv[4]) : 1;
    std::string only = argc > 5 ? argv[5] : "";
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir))
            if (strstr(entry->d_name, ".html.gz"))
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    FILE *out = fopen(argv[3], "w");
    if (!out || names.empty()) {
        fprintf(stderr, "fulltext_bench: no pages in %s or no %s\n", folder.c_str(), argv[3]);
        return 1;
    }
    fputs("{", out);
    std::vector<char> article(8u << 20);
    for (size_t i = 0; i < names.size(); ++i) {
        std::string page, id = names[i].substr(0, names[i].size() - 8);
        if (!gunzip(folder + "/" + names[i], &page)) {
            fprintf(stderr, "fulltext_bench: %s is no gzip file\n", names[i].c_str());
            return 1;
        }
        std::string title = page_title(page);
        double parse = 1e9, extract = 1e9;
        int result = ArticleNone;
        for (int round = 0; round < rounds; ++round) {
            if (only != "extract") {
                double start = cpu_seconds();
                std::string utf8;
                page_to_utf8(page.data(), page.size(), nullptr, &utf8);
                free_page_tree(parse_page(utf8.data(), utf8.size()));
                parse = std::min(parse, cpu_seconds() - start);
            }
            if (only != "parse") {
                ArticleRequest request = {page.data(), page.size(), nullptr, title.c_str(), nullptr, nullptr, 0};
                double start = cpu_seconds();
                result = extract_article(request, article.data(), article.size());
                extract = std::min(extract, cpu_seconds() - start);
            }
        }
        std::string text, delivered;
        if (result == ArticleFound || result == ArticleCut) {
            std::vector<char> buffer(html_text_size(article.data(), 0));
            html_to_line(article.data(), buffer.data(), buffer.size(), 1);
            text = buffer.data();
            html_to_text(article.data(), buffer.data(), buffer.size(), 1);
            delivered = buffer.data();
        }
        fprintf(out, "%s\n", i ? "," : "");
        json_string(out, id);
        fputs(": {\"articleBody\": ", out);
        json_string(out, text);
        fputs(", \"delivered\": ", out);
        json_string(out, delivered);
        fputs("}", out);
        fprintf(stderr, "%s %.6f %.6f %d\n", id.c_str(), only == "extract" ? 0 : parse, only == "parse" ? 0 : extract,
                result);
    }
    fputs("\n}\n", out);
    fclose(out);
    return 0;
}
