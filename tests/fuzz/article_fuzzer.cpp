// Any bytes as a page and its feed's selectors: the input's first line is a
// fulltext-select, its second a fulltext-drop, the rest the page. The
// article stays within the caller's room, terminated, in one of the
// results, and reads as text; a room one byte short of it gives a cut.
#include "feed/article/article_extraction.h"
#include "feed/read/html_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        fprintf(stderr, "extract_article: %s\n", what);
        abort();
    }
}

std::string Line(const uint8_t *&data, size_t &size)
{
    const uint8_t *end = static_cast<const uint8_t *>(memchr(data, '\n', size));
    size_t length = end ? size_t(end - data) : size;
    std::string line(reinterpret_cast<const char *>(data), length);
    size_t used = end ? length + 1 : length;
    data += used, size -= used;
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string select = Line(data, size), drop = Line(data, size);
    std::vector<char> page(data, data + size);
    const char *drops[] = {drop.c_str()};
    ArticleRequest request = {page.data(), page.size(), nullptr, "A title", select.empty() ? nullptr : select.c_str(),
                              drop.empty() ? nullptr : drops, drop.empty() ? 0u : 1u};
    std::vector<char> out(64 * 1024);
    int result = extract_article(request, out.data(), out.size());
    Check(result >= ArticleFound && result <= ArticleBadSelector, "a known result");
    size_t length = strnlen(out.data(), out.size());
    Check(length < out.size(), "the article is terminated");
    Check((result == ArticleFound || result == ArticleCut) == (length > 0), "only an article is written");
    if (result == ArticleFound) {
        std::vector<char> text(html_text_size(out.data(), 0));
        html_to_text(out.data(), text.data(), text.size(), 1);
        // One byte less room than the article takes: its first blocks, or none.
        std::vector<char> less(length);
        int cut = extract_article(request, less.data(), less.size());
        Check(cut == ArticleCut || cut == ArticleNone, "less room cuts the article");
        Check(strncmp(less.data(), out.data(), strlen(less.data())) == 0, "a cut article is the article's start");
    }
    return 0;
}
