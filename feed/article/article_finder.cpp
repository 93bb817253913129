// Scores live in each element's _private field, which libxml2 leaves to its
// user, pointing into a table the finder owns for one search.
#include "article_finder.h"

#include "article_nodes.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

namespace {

// One entry per element the finder has touched. score starts as the element's own base score plus
// the shares paragraphs hand it, and later becomes the link-adjusted final score. scored tells
// whether initialise has run, which also puts the element on the candidate list.
struct Facts {
    double score;
    bool scored;
};

// Words of class and id that mark what is not the article, and those that
// keep an element so marked (a "main-header" may hold the article).
const char *const UnlikelyWords[] = {
    "-ad-", "banner", "breadcrumb", "combx", "comment", "community", "cover-wrap", "disqus", "extra", "footer",
    "gdpr", "header", "legends", "menu", "related", "remark", "replies", "rss", "shoutbox", "sidebar", "skyscraper",
    "social", "sponsor", "supplemental", "ad-break", "agegate", "pagination", "pager", "popup", "newsletter",
    "cookie", "consent", "subscribe", "promo", nullptr};
// Read only after an UnlikelyWords match: an element whose class or id also holds one of these is
// kept. All the word lists match as substrings, so "and" also matches "brand" or "landing".
const char *const MaybeWords[] = {"and", "article", "body", "column", "content", "main", "shadow", nullptr};
// class_weight subtracts 25 when any negative word appears and adds 25 when any positive word
// appears, so both can apply at once: "comment-body" weighs 0.
const char *const NegativeWords[] = {
    "hidden", "banner", "combx", "comment", "com-", "contact", "footer", "gdpr", "masthead", "media", "meta",
    "outbrain", "promo", "related", "scroll", "share", "shoutbox", "sidebar", "skyscraper", "sponsor", "shopping",
    "tags", "widget", "byline", "author", "caption", "credit", "newsletter", "signup", "recirc", nullptr};
const char *const PositiveWords[] = {"article", "body", "content", "entry", "hentry", "h-entry", "main", "page",
                                     "post", "text", "blog", "story", nullptr};
// Roles of landmarks that are not the article.
const char *const FurnitureRoles[] = {"navigation", "complementary", "banner", "contentinfo", "menu", "menubar",
                                      "dialog", "alertdialog", "search", nullptr};
// remove_page_furniture removes each of these together with everything inside it.
const char *const FurnitureElements[] = {"script", "style", "noscript", "template", "iframe", "svg", "math",
                                         "object", "embed", "canvas", "button", "input", "select", "textarea",
                                         "nav", "aside", "footer", "link", "meta", "label", "dialog", nullptr};
// Each element named here is scored as a paragraph in find_article, whatever it holds.
const char *const ScoredBlocks[] = {"p", "pre", "td", "blockquote", "section", "h2", "h3", "h4", "h5", "h6",
                                    nullptr};
// Elements that make a <div> more than running text.
const char *const BlockElements[] = {"div", "p", "pre", "table", "ul", "ol", "dl", "blockquote", "section",
                                     "article", "main", "figure", "h1", "h2", "h3", "h4", "h5", "h6", "form",
                                     "header", "address", "hr", "select", nullptr};
// In find_article these count as a paragraph only when only_running_text holds for them.
const char *const DivLike[] = {"div", "section", "article", "main", "span", "font", "center", "header", nullptr};
// The blocks that clean_conditionally hands to furniture for judging.
const char *const Cleaned[] = {"div", "section", "table", "ul", "ol", "form", "fieldset", "header", "dl", nullptr};

// The lower-cased class and id of an element, one blank between.
std::string class_and_id(const xmlNode *element)
{
    // class comes first, then id, each followed by one blank. Class "Main-Header" with no id gives
    // "main-header  ". The blank keeps the last word of class from running into the first word of
    // id.
    std::string words;
    for (const char *name : {"class", "id"}) {
        const char *value = node_attribute(element, name);
        for (; value && *value; ++value)
            words += char(*value >= 'A' && *value <= 'Z' ? *value - 'A' + 'a' : *value);
        words += ' ';
    }
    return words;
}

// Substring search, not whole words; the list must end with nullptr.
bool holds_any(const std::string &words, const char *const *list)
{
    for (; *list; ++list)
        if (words.find(*list) != std::string::npos)
            return true;
    return false;
}

// For example, class "post-sidebar" gets +25 for "post" and -25 for "sidebar", which gives 0.
int class_weight(const xmlNode *element)
{
    std::string words = class_and_id(element);
    return (holds_any(words, NegativeWords) ? -25 : 0) + (holds_any(words, PositiveWords) ? 25 : 0);
}

bool is_hidden(const xmlNode *element)
{
    const char *style = node_attribute(element, "style");
    const char *aria = node_attribute(element, "aria-hidden");
    // A bare hidden attribute counts, because node_attribute returns "" for it rather than null.
    // aria-hidden counts only when it is exactly "true", and style counts only in these four
    // spellings.
    return node_attribute(element, "hidden") || (aria && strcmp(aria, "true") == 0) ||
           (style && (strstr(style, "display:none") || strstr(style, "display: none") ||
                      strstr(style, "visibility:hidden") || strstr(style, "visibility: hidden")));
}

bool inside(const xmlNode *node, const char *name)
{
    // Only ancestors are checked, never node itself.
    for (node = node->parent; node; node = node->parent)
        if (is_named(node, name))
            return true;
    return false;
}

bool unlikely(const xmlNode *element)
{
    static const char *const kept[] = {"html", "body", "article", "main", "a", "table", "tbody", "tr", "td", nullptr};
    // These elements are never unlikely, whatever their class, id or role.
    if (is_named_any(element, kept))
        return false;
    std::string words = class_and_id(element);
    const char *role = node_attribute(element, "role");
    // A furniture role decides on its own: MaybeWords, tables and code do not save the element.
    for (const char *const *r = FurnitureRoles; role && *r; ++r)
        if (strcmp(role, *r) == 0)
            return true;
    return holds_any(words, UnlikelyWords) && !holds_any(words, MaybeWords) && !inside(element, "table") &&
           !inside(element, "code");
}

// Removes, below root, every element for which test holds (and all it holds).
template <typename Test> void remove_where(xmlNode *root, Test test)
{
    // remove_where never tests root itself.
    xmlNode *n = root->children;
    while (n) {
        if (test(n)) {
            xmlNode *gone = n;
            // The next node is found before the removal, and without descending, because
            // remove_node frees gone and everything below it.
            n = const_cast<xmlNode *>(next_in(n, root, false));
            remove_node(gone);
            continue;
        }
        n = const_cast<xmlNode *>(next_in(n, root));
    }
}

// Characters of text below node, and those inside links.
struct TextSize {
    size_t characters, linked, commas;
};

// characters counts UTF-8 lead bytes, with a run of blanks counting as one. Leading blanks are not
// counted, because gap starts true in each text node. For "  a  b " the count is 4: a, one blank,
// b, the trailing blank.
TextSize text_size(const xmlNode *node)
{
    TextSize size = {0, 0, 0};
    for (const xmlNode *n = node; n; n = next_in(n, node)) {
        if (n->type != XML_TEXT_NODE || !n->content)
            continue;
        const char *text = reinterpret_cast<const char *>(n->content);
        size_t length = strlen(text), characters = 0;
        bool gap = true;
        for (size_t i = 0; i < length; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if ((c & 0xc0) != 0x80 && !(blank && gap))
                ++characters;
            gap = blank;
            // The second case is the three-byte UTF-8 form of the ideographic comma.
            if (c == ',' || (c == 0xe3 && i + 2 < length && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                             static_cast<unsigned char>(text[i + 2]) == 0x81))
                ++size.commas;  // ',' and the ideographic comma
        }
        size.characters += characters;
        bool linked = false;
        // Text counts as linked when an <a> lies between it and node's parent, so every character
        // is linked when node is itself an <a>.
        for (const xmlNode *up = n->parent; up && up != node->parent; up = up->parent)
            if (is_named(up, "a")) {
                linked = true;
                break;
            }
        if (linked)
            size.linked += characters;
    }
    return size;
}

double link_density(const TextSize &size)
{
    // No text gives a density of 0, not a division by zero.
    return size.characters ? double(size.linked) / double(size.characters) : 0;
}

// The text of a <div> outside its block children: the paragraph a reader
// sees in it.
bool only_running_text(const xmlNode *element)
{
    // Walks every descendant, not only the children: a block element at any depth makes this
    // false.
    for (const xmlNode *n = element->children; n; n = next_in(n, element))
        if (is_named_any(n, BlockElements))
            return false;
    return true;
}

// rules holds FinderRules bits. Each element in candidates appears once, in the order of its first
// initialise.
struct Finder {
    int rules;
    std::vector<Facts> facts;
    std::vector<xmlNode *> candidates;
};

Facts &facts_of(Finder &f, xmlNode *element)
{
    // _private holds the entry's position plus one, so null still means no entry. A position,
    // unlike an address, stays valid when facts grows. The returned reference lasts only until the
    // next new entry.
    if (!element->_private) {
        f.facts.push_back({0, false});
        element->_private = reinterpret_cast<void *>(f.facts.size());
    }
    return f.facts[reinterpret_cast<size_t>(element->_private) - 1];
}

void initialise(Finder &f, xmlNode *element)
{
    Facts &facts = facts_of(f, element);
    if (facts.scored)
        return;
    facts.scored = true;
    static const char *const plus5[] = {"div", "article", "main", nullptr};
    static const char *const plus3[] = {"pre", "td", "blockquote", nullptr};
    static const char *const minus3[] = {"address", "ol", "ul", "dl", "dd", "dt", "li", "form", nullptr};
    static const char *const minus5[] = {"h1", "h2", "h3", "h4", "h5", "h6", "th", nullptr};
    // Base score by name plus the class weight. A <div class="article-body"> starts at 5 + 25 =
    // 30.
    double score = is_named_any(element, plus5)    ? 5
                   : is_named_any(element, plus3)  ? 3
                   : is_named_any(element, minus3) ? -3
                   : is_named_any(element, minus5) ? -5
                                                   : 0;
    if (f.rules & RuleWeighClasses)
        score += class_weight(element);
    facts.score = score;
    f.candidates.push_back(element);
}

// A paragraph's score handed to the five elements around it: all to its
// parent, half to the next, then less the further up.
void score_paragraph(Finder &f, xmlNode *paragraph, xmlNode *parent)
{
    TextSize size = text_size(paragraph);
    // Text under 25 characters hands nothing.
    if (size.characters < 25)
        return;
    // 250 characters with 3 commas score 1 + 3 + 2 = 6. The parent gets 6, the next element up 3,
    // then 1, 6/9 and 6/12. The length part stops growing at 300 characters.
    double score = 1 + double(size.commas) + double(std::min<size_t>(size.characters / 100, 3));
    int level = 0;
    // Stops after five ancestors or at the first non-element, such as the document node.
    for (xmlNode *up = parent; up && up->type == XML_ELEMENT_NODE && level < 5; up = up->parent, ++level) {
        initialise(f, up);
        facts_of(f, up).score += score / (level == 0 ? 1 : level == 1 ? 2 : level * 3);
    }
}

xmlNode *body_of(xmlDoc *tree)
{
    xmlNode *root = xmlDocGetRootElement(tree);
    if (!root)
        return nullptr;
    // Only the root's direct children are searched; without a <body>, the root itself is used.
    for (xmlNode *n = root->children; n; n = n->next)
        if (is_named(n, "body"))
            return n;
    return root;
}

double final_score(Finder &f, xmlNode *element)
{
    // A score of 40 with 30% linked text becomes 28.
    return facts_of(f, element).score * (1 - link_density(text_size(element)));
}

bool has_ancestor(const xmlNode *node, const xmlNode *ancestor)
{
    for (node = node->parent; node; node = node->parent)
        if (node == ancestor)
            return true;
    return false;
}

// Whether a neighbour of the article belongs to it: a high enough score, or
// a paragraph of prose.
bool belongs(Finder &f, xmlNode *sibling, xmlNode *top, double threshold)
{
    if (sibling == top)
        return true;
    if (sibling->type != XML_ELEMENT_NODE)
        return false;
    double bonus = 0;
    const char *own = node_attribute(sibling, "class"), *tops = node_attribute(top, "class");
    // A sibling with the same non-empty class as top gets a bonus of a fifth of top's score.
    if (own && tops && *own && strcmp(own, tops) == 0)
        bonus = facts_of(f, top).score * 0.2;
    // An unscored sibling is not judged by score; it can still pass below as a <p>.
    if (facts_of(f, sibling).scored && facts_of(f, sibling).score + bonus >= threshold)
        return true;
    if (!is_named(sibling, "p"))
        return false;
    TextSize size = text_size(sibling);
    double density = link_density(size);
    // A long <p> belongs when under a quarter of its text is linked. A short <p> belongs only when
    // it has no links and reads as a sentence. characters > 0 is tested first so that back() is
    // never taken on an empty text.
    if (size.characters > 80)
        return density < 0.25;
    std::string text = node_text(sibling);
    return size.characters > 0 && density == 0 && (text.find(". ") != std::string::npos || text.back() == '.');
}

size_t count_below(const xmlNode *root, const char *name)
{
    size_t count = 0;
    // Counts descendants only; root itself is not counted.
    for (const xmlNode *n = root->children; n; n = next_in(n, root))
        count += is_named(n, name);
    return count;
}

// Whether a block of the found article is furniture after all: a list of
// links, a block of images or of form controls, a cluster of little text.
bool furniture(Finder &f, xmlNode *element)
{
    int weight = (f.rules & RuleWeighClasses) ? class_weight(element) : 0;
    // _private is tested first so that judging a block does not add a table entry for it.
    double score = element->_private ? facts_of(f, element).score : 0;
    if (weight + score < 0)
        return true;
    TextSize size = text_size(element);
    // Ten or more commas keep the block as prose, before any other test.
    if (size.commas >= 10)
        return false;
    bool list = is_named(element, "ul") || is_named(element, "ol");
    size_t paragraphs = count_below(element, "p"), images = count_below(element, "img");
    size_t items = count_below(element, "li"), inputs = count_below(element, "input");
    size_t headings = 0;
    for (const xmlNode *n = element->children; n; n = next_in(n, element))
        if (is_heading(n))
            headings += text_size(n).characters;
    double density = link_density(size);
    bool figure = inside(element, "figure") || count_below(element, "figure") > 0;
    // Three images with one paragraph give 1/3 < 0.5, so the block is furniture unless it is in or
    // holds a <figure>.
    if (images > 1 && double(paragraphs) / double(images) < 0.5 && !figure)
        return true;
    if (!list && items > paragraphs + 100)
        return !is_named(element, "table");
    // Integer division: with fewer than three paragraphs, a single input makes the block
    // furniture.
    if (inputs > paragraphs / 3)
        return true;
    if (!list && size.characters && double(headings) / double(size.characters) < 0.9 && size.characters < 25 &&
        (images == 0 || images > 2) && !figure)
        return true;
    // Without a positive class weight, a non-list block loses when more than a fifth of its text
    // is linked; with one, it takes over half.
    if (!list && weight < 25 && density > 0.2)
        return true;
    if (weight >= 25 && density > 0.5)
        return true;
    if (list && density > 0.5 && size.characters < 400)
        return true;
    return false;
}

void clean_conditionally(Finder &f, xmlNode *root)
{
    // Innermost first, so that a block is judged on what is left in it.
    std::vector<xmlNode *> blocks;
    // The walk lists ancestors before their descendants.
    for (xmlNode *n = root->children; n; n = const_cast<xmlNode *>(next_in(n, root)))
        if (is_named_any(n, Cleaned))
            blocks.push_back(n);
    // Going backwards judges each block before its ancestors, so no block is visited after an
    // ancestor of it has been freed.
    for (size_t i = blocks.size(); i-- > 0;)
        if (furniture(f, blocks[i]))
            remove_node(blocks[i]);
}

// What is left to clean in the article's elements.
void prepare(Finder &f, xmlNode *element, const char *title)
{
    // prepare first removes headings and bylines, then runs the conditional clean, and removes
    // empty paragraphs last, so that it also catches paragraphs emptied by the earlier steps.
    // element itself is never removed.
    remove_where(element, [&](xmlNode *n) {
        if (n->type != XML_ELEMENT_NODE)
            return false;
        if (is_heading(n)) {
            if ((f.rules & RuleWeighClasses) && class_weight(n) < 0)
                return true;
            // A heading is never tested as a byline. It goes only when its class weighs negative
            // or its text names the item's title.
            return title && same_title(node_text(n).c_str(), title);
        }
        // A byline, a share box: little text with words that say so.
        std::string words = class_and_id(n);
        const char *rel = node_attribute(n, "rel"), *itemprop = node_attribute(n, "itemprop");
        bool byline = words.find("byline") != std::string::npos || words.find("dateline") != std::string::npos ||
                      (rel && strcmp(rel, "author") == 0) || (itemprop && strstr(itemprop, "author"));
        bool share = words.find("share") != std::string::npos || words.find("social") != std::string::npos;
        // The check catches only bylines and share boxes under 200 characters.
        return (byline || share) && text_size(n).characters < 200;
    });
    if (f.rules & RuleCleanConditionally)
        clean_conditionally(f, element);
    remove_where(element, [](xmlNode *n) {
        return is_named(n, "p") && text_size(n).characters == 0 && count_below(n, "img") == 0;
    });
}

}  // namespace

void remove_page_furniture(xmlNode *root)
{
    // Comments and processing instructions go as well as elements.
    remove_where(root, [](xmlNode *n) {
        return n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE ||
               (n->type == XML_ELEMENT_NODE && (is_named_any(n, FurnitureElements) || is_hidden(n)));
    });
}

std::vector<xmlNode *> find_article(xmlDoc *tree, int rules, const char *title)
{
    std::vector<xmlNode *> article;
    xmlNode *body = body_of(tree);
    if (!body)
        return article;
    // Furniture is removed before scoring, so text in scripts and styles never counts.
    remove_page_furniture(body);
    if (rules & RuleStripUnlikely)
        remove_where(body, [](xmlNode *n) { return n->type == XML_ELEMENT_NODE && unlikely(n); });
    Finder f = {rules, {}, {}};
    f.facts.reserve(4096);
    // Paragraphs, and <div>s that are running text (a paragraph as a reader
    // sees it); a <div> with blocks inside scores the text beside them.
    std::vector<xmlNode *> paragraphs;
    // All paragraphs are collected first and scored afterwards. Each hands its score to its parent
    // and up from there.
    for (xmlNode *n = body; n; n = const_cast<xmlNode *>(next_in(n, body)))
        if (is_named_any(n, ScoredBlocks) || (is_named_any(n, DivLike) && only_running_text(n) && !is_named(n, "span") &&
                                              !is_named(n, "font")))
            paragraphs.push_back(n);
    for (xmlNode *p : paragraphs)
        score_paragraph(f, p, p->parent);
    // No paragraph reached 25 characters.
    if (f.candidates.empty())
        return article;
    xmlNode *top = nullptr;
    double best = 0;
    std::vector<std::pair<double, xmlNode *>> ranked;
    for (xmlNode *c : f.candidates) {
        double score = final_score(f, c);
        // The adjusted score replaces the raw one. The later steps read these values, while
        // elements first initialised after this keep only their base score.
        facts_of(f, c).score = score;
        ranked.push_back({score, c});
    }
    // stable_sort keeps ties in the order the elements were first scored.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const std::pair<double, xmlNode *> &a, const std::pair<double, xmlNode *> &b) {
                         return a.first > b.first;
                     });
    top = ranked[0].second, best = ranked[0].first;
    // An empty result means no candidate scored above zero.
    if (best <= 0)
        return article;
    // Close runners-up inside one ancestor of the top: the article is that
    // ancestor (a page that splits its article among several blocks).
    std::vector<xmlNode *> close;
    // Runners-up are ranks one to four with at least 75% of the best: a best of 40 lets 30 or more
    // count.
    for (size_t i = 1; i < ranked.size() && i < 5; ++i)
        if (ranked[i].first >= best * 0.75)
            close.push_back(ranked[i].second);
    if (close.size() >= 3) {
        // body itself may be chosen, since the walk stops at body's parent.
        for (xmlNode *up = top->parent; up && up != body->parent; up = up->parent) {
            size_t within = 0;
            for (xmlNode *c : close)
                within += has_ancestor(c, up);
            if (within >= 3) {
                top = up;
                break;
            }
        }
    }
    // The ancestor chosen above may never have been scored; here it gets its base score only.
    initialise(f, top);
    // Up while the parent scores better: the article's own container.
    double last = facts_of(f, top).score;
    // Unscored ancestors are skipped. The climb stops when a parent falls below a third of the
    // last score, and moves to the first one scoring higher. With a last score of 30, a parent at
    // 12 continues (last becomes 12), and a next one at 35 becomes top.
    for (xmlNode *up = top->parent; up && up != body && up->type == XML_ELEMENT_NODE; up = up->parent) {
        if (!up->_private || !facts_of(f, up).scored)
            continue;
        double score = facts_of(f, up).score;
        if (score < last / 3)
            break;
        if (score > last) {
            top = up;
            break;
        }
        last = score;
    }
    // A parent whose only element child is top becomes top, up to just below body.
    while (top->parent && top->parent != body && top->parent->type == XML_ELEMENT_NODE &&
           xmlChildElementCount(top->parent) == 1)
        top = top->parent;
    initialise(f, top);
    // A top scoring 80 sets the threshold at 16; one scoring 30 sets it at the minimum of 10.
    double threshold = std::max(10.0, facts_of(f, top).score * 0.2);
    xmlNode *parent = top->parent;
    if (parent && parent->type == XML_ELEMENT_NODE) {
        // Every sibling is tested in page order, top included. Text nodes are rejected by belongs.
        for (xmlNode *s = parent->children; s; s = s->next)
            if (belongs(f, s, top, threshold))
                article.push_back(s);
    } else {
        // top has no element parent, so it alone is the article.
        article.push_back(top);
    }
    for (xmlNode *element : article)
        prepare(f, element, title);
    return article;
}
