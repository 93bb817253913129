// The article's sources in order of trust: what the site states in its
// structured data, what the feed's own selector names, what scoring finds.
// Each try parses the page anew, because finding an article removes from
// the tree what is not the article.
#include "article_extraction.h"

#include "article_finder.h"
#include "article_nodes.h"
#include "article_writer.h"
#include "page_charset.h"
#include "page_selectors.h"
#include "page_tree.h"
#include "structured_article.h"

#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Relaxed rules are tried while an article has fewer characters than this.
const size_t EnoughCharacters = 500;

// Structured data is taken when it holds at least this share of the text
// scoring finds (1/StructuredShare): many sites give only the article's
// first paragraphs there.
const size_t StructuredShare = 2;

// The rules of each try: all, then one fewer each time.
const int Tries[] = {RulesAll, RulesAll & ~RuleStripUnlikely, RuleCleanConditionally, 0};

struct Selectors {
    PageSelector select;
    bool selecting;
    std::vector<PageSelector> drops;
};

// Characters of an article's HTML outside its tags, and those inside links.
void html_characters(const std::string &html, size_t *characters, size_t *linked)
{
    *characters = *linked = 0;
    bool tag = false, link = false;
    for (size_t i = 0; i < html.size(); ++i) {
        char c = html[i];
        if (c == '<') {
            tag = true;
            if (html.compare(i, 3, "<a ") == 0)
                link = true;
            else if (html.compare(i, 4, "</a>") == 0)
                link = false;
        } else if (c == '>') {
            tag = false;
        } else if (!tag && (static_cast<unsigned char>(c) & 0xc0) != 0x80) {
            ++*characters;
            *linked += link;
        }
    }
}

// The topmost elements below root that selector matches, in page order.
std::vector<xmlNode *> matches(xmlNode *root, const PageSelector &selector)
{
    std::vector<xmlNode *> found;
    for (xmlNode *n = root; n;) {
        bool match = selector_matches(selector, n) != 0;
        if (match)
            found.push_back(n);
        n = const_cast<xmlNode *>(next_in(n, root, !match));
    }
    return found;
}

xmlDoc *parse_with_drops(const std::string &page, const Selectors &selectors)
{
    xmlDoc *tree = parse_page(page.data(), page.size());
    xmlNode *root = tree ? xmlDocGetRootElement(tree) : nullptr;
    for (const PageSelector &drop : selectors.drops)
        for (xmlNode *gone : matches(root, drop))
            if (gone != root)
                remove_node(gone);
    return tree;
}

struct TreeHolder {
    void operator()(xmlDoc *tree) const { free_page_tree(tree); }
};
typedef std::unique_ptr<xmlDoc, TreeHolder> Tree;

// The article from the scored page: the first try that finds enough, else
// the try that found most. The first try takes the tree already parsed.
std::string scored_article(Tree tree, const std::string &page, const Selectors &selectors, const char *title)
{
    std::string best;
    size_t best_characters = 0;
    for (int rules : Tries) {
        if (!tree)
            tree.reset(parse_with_drops(page, selectors));
        if (!tree)
            break;
        std::string html;
        for (xmlNode *element : find_article(tree.get(), rules, title))
            write_article_html(element, &html);
        tree.reset();
        size_t characters, linked;
        html_characters(html, &characters, &linked);
        if (characters > best_characters)
            best.swap(html), best_characters = characters;
        if (best_characters >= EnoughCharacters)
            break;
    }
    return best;
}

std::string selected_article(xmlDoc *tree, const Selectors &selectors)
{
    std::string html;
    for (xmlNode *element : matches(xmlDocGetRootElement(tree), selectors.select)) {
        remove_page_furniture(element);
        write_article_html(element, &html);
    }
    return html;
}

// The structured data's article body. A body that holds markup or
// references is read as HTML; plain text keeps its lines as paragraphs.
std::string structured_article(const xmlDoc *tree, const char *title)
{
    std::string html, body;
    if (!structured_article_body(tree, title, &body))
        return html;
    if (body.find_first_of("<&") != std::string::npos) {
        Tree inner(parse_page(body.data(), body.size()));
        if (inner) {
            remove_page_furniture(xmlDocGetRootElement(inner.get()));
            write_article_html(xmlDocGetRootElement(inner.get()), &html);
            return html;
        }
    }
    write_text_paragraphs(body.c_str(), &html);
    return html;
}

// Leaves out the first block of html when it is the item's title again.
void drop_leading_title(std::string *html, const char *title)
{
    size_t end = html->find('\n');
    if (!title || end == std::string::npos || (html->compare(0, 2, "<h") != 0 && html->compare(0, 3, "<p>") != 0))
        return;
    std::string text;
    bool tag = false;
    for (size_t i = 0; i < end; ++i) {
        char c = (*html)[i];
        if (c == '<' || c == '>')
            tag = c == '<';
        else if (!tag)
            text += c;
    }
    if (same_title(text.c_str(), title))
        html->erase(0, end + 1);
}

}  // namespace

int extract_article(const ArticleRequest &request, char *out, size_t out_size)
{
    if (out_size)
        out[0] = '\0';
    Selectors selectors;
    selectors.selecting = request.select && *request.select;
    if (selectors.selecting && !read_selector(request.select, &selectors.select))
        return ArticleBadSelector;
    for (size_t i = 0; i < request.drop_count && i < ArticleMaxDrops; ++i) {
        selectors.drops.emplace_back();
        if (!read_selector(request.drops[i], &selectors.drops.back()))
            return ArticleBadSelector;
    }
    std::string page;
    page_to_utf8(request.page, request.page_size, request.header_charset, &page);
    const char *title = request.title && *request.title ? request.title : nullptr;

    Tree tree(parse_with_drops(page, selectors));
    if (!tree)
        return ArticleNone;
    std::string structured = structured_article(tree.get(), title), html;
    size_t characters = 0, linked;
    if (selectors.selecting) {
        html = selected_article(tree.get(), selectors);
        html_characters(html, &characters, &linked);
    }
    if (characters < ArticleMinCharacters)
        html = scored_article(std::move(tree), page, selectors, title);
    // Structured data wins unless it is a teaser of the article found.
    size_t structured_characters;
    html_characters(structured, &structured_characters, &linked);
    html_characters(html, &characters, &linked);
    if (structured_characters >= ArticleMinCharacters &&
        structured_characters * StructuredShare >= characters)
        html.swap(structured);
    drop_leading_title(&html, title);
    html_characters(html, &characters, &linked);
    // Little text, or mostly links (an index page): not an article.
    if (characters < ArticleMinCharacters || linked * 2 > characters)
        return ArticleNone;
    if (html.size() < out_size) {
        memcpy(out, html.c_str(), html.size() + 1);
        return ArticleFound;
    }
    // Cut after the last whole block that fits with its terminator.
    size_t cut = out_size >= 2 ? html.rfind('\n', out_size - 2) : std::string::npos;
    if (cut == std::string::npos || cut == 0)
        return ArticleNone;
    memcpy(out, html.data(), cut + 1);
    out[cut + 1] = '\0';
    return ArticleCut;
}
