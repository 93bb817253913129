// The CSS selector subset of fulltext-select and fulltext-drop: what reads,
// what is refused, and what matches in a page.
#include "feed/article/page_selectors.h"
#include "feed/article/page_tree.h"
#include "feed/article/article_nodes.h"

#include <libxml/tree.h>

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(PageSelectors, ReadsTheSubsetAndRefusesTheRest)
{
    PageSelector selector;
    for (const char *good : {"p", "*", "#main-text", ".entry-body", "article .entry-body, #main-text", "div > p",
                             "div>p", "[data-x]", "[lang=ja]", "[rel~=author]", "[title=\"a b\"]", "[ x = 'y' ]",
                             "DIV.a.b#c[d]", "  ul  li  ", "a,b,c"})
        EXPECT_EQ(1, read_selector(good, &selector)) << good;
    for (const char *bad : {"", " ", ",", "p,", ",p", "div >", "> p", "p:first-child", "p::before", "a + b", "a ~ b",
                            "[x^=y]", "[x", "[x=]", "[x=\"y]", "#", ".", "p..a", "a\\:b", "p[x]y"})
        EXPECT_EQ(0, read_selector(bad, &selector)) << bad;
    // The bound, at its limit and one byte past it.
    std::string longest = "." + std::string(SelectorMaxLength - 1, 'a');
    EXPECT_EQ(1, read_selector(longest.c_str(), &selector));
    EXPECT_EQ(0, read_selector((longest + "a").c_str(), &selector));
    // The most parts a selector of the bound can have.
    std::string many = "a";
    while (many.size() + 2 <= SelectorMaxLength)
        many += ",a";
    EXPECT_EQ(1, read_selector(many.c_str(), &selector));
    EXPECT_EQ(unsigned(SelectorMaxLength / 2), selector.compound_count);
}

TEST(PageSelectors, MatchesAsABrowserWould)
{
    const std::string page =
        "<html><body><div id=main class='post  entry'><section><p id=one class=lead lang=ja>a</p></section>"
        "<p id=two rel='author me'>b</p></div><aside><p id=three data-x>c</p></aside></body></html>";
    xmlDoc *tree = parse_page(page.data(), page.size());
    ASSERT_NE(nullptr, tree);
    struct Case {
        const char *selector;
        const char *ids;  // the ids of the <p>s it matches
    } cases[] = {
        {"p", "one two three"},       {"#two", "two"},          {".lead", "one"},
        {"P.LEAD", ""},               {"div p", "one two"},     {"div > p", "two"},
        {"#main > section > p", "one"}, {".entry p", "one two"}, {".post.entry > p", "two"},
        {"[data-x]", "three"},        {"[lang=ja]", "one"},     {"[lang=j]", ""},
        {"[rel~=me]", "two"},         {"[rel~=aut]", ""},       {"aside p, .lead", "one three"},
        {"body div section p", "one"}, {"html > p", ""},        {"div div p", ""},
    };
    const xmlNode *root = xmlDocGetRootElement(tree);
    for (const Case &c : cases) {
        PageSelector selector;
        ASSERT_EQ(1, read_selector(c.selector, &selector)) << c.selector;
        std::string ids;
        for (const xmlNode *n = root; n; n = next_in(n, root))
            if (is_named(n, "p") && selector_matches(selector, n))
                ids += (ids.empty() ? "" : " ") + std::string(node_attribute(n, "id"));
        EXPECT_EQ(c.ids, ids) << c.selector;
    }
    free_page_tree(tree);
}

TEST(PageSelectors, DeepPagesAndLongSelectorsMatchQuickly)
{
    // Descendant combinators that fail only at the top, on an element near
    // the parse's depth bound: linear in the depth, not exponential.
    std::string page;
    for (int i = 0; i < PageMaxDepth - 8; ++i)
        page += "<div>";
    page += "<p>x</p>";
    xmlDoc *tree = parse_page(page.data(), page.size());
    ASSERT_NE(nullptr, tree);
    const xmlNode *p = xmlDocGetRootElement(tree);
    while (p && !is_named(p, "p"))
        p = next_in(p, xmlDocGetRootElement(tree));
    ASSERT_NE(nullptr, p);
    std::string text = "section";
    while (text.size() + 4 <= SelectorMaxLength - 2)
        text += " div";
    text += " p";
    PageSelector selector;
    ASSERT_EQ(1, read_selector(text.c_str(), &selector));
    EXPECT_EQ(0, selector_matches(selector, p));
    free_page_tree(tree);
}

}  // namespace
