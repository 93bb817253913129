// The writer keeps one paragraph open for running text at a time, so that
// text standing loose in a <div> becomes a paragraph of its own as a reader
// sees it, and folds white space outside <pre> as a browser does.
#include "article_writer.h"

#include "article_nodes.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

// Elements written under their own name; each holds running text.
const char *const OwnBlocks[] = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "pre", "blockquote", nullptr};
const char *const Lists[] = {"ul", "ol", nullptr};
// Elements that hold running text of their own, written as a paragraph.
const char *const TextBlocks[] = {"tr", "dt", "dd", "figcaption", "caption", "address", "summary", nullptr};
// Elements that end the running text around them and are written as what
// they hold.
const char *const Containers[] = {"div", "section", "article", "main", "header", "center", "table", "tbody",
                                  "thead", "tfoot", "dl", "figure", "details", "hgroup", "body", "html",
                                  "form", "fieldset", "hr", nullptr};
// Elements never written, nor anything inside them.
const char *const Left[] = {"script", "style", "noscript", "template", "head", "title", "iframe", "svg", "math",
                            "object", "embed", "canvas", "video", "audio", "img", "picture", "button", "input",
                            "select", "textarea", "nav", "aside", "footer", "link", "meta", "source", nullptr};

struct Writer {
    std::string *out;
    bool open;       // a paragraph of running text opened by the writer
    bool text;       // text written in the current block
    bool gap;        // white space due before the next text
    int pre;         // <pre> elements open
    int link;        // links open
    int blocks;      // own blocks open: running text needs no paragraph of its own
};

void escape(std::string *out, const char *p, size_t length, bool attribute)
{
    for (size_t i = 0; i < length; ++i) {
        char c = p[i];
        if (c == '&')
            *out += "&amp;";
        else if (c == '<')
            *out += "&lt;";
        else if (c == '>')
            *out += "&gt;";
        else if (c == '"' && attribute)
            *out += "&quot;";
        else
            *out += c;
    }
}

void end_running(Writer &w)
{
    if (w.open)
        *w.out += "</p>\n";
    w.open = w.text = w.gap = false;
}

void write_text(Writer &w, const unsigned char *p)
{
    for (; p && *p; ++p) {
        unsigned char c = *p;
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (blank && !w.pre) {
            w.gap = w.text;
            continue;
        }
        if (!w.blocks && !w.open) {
            *w.out += "<p>";
            w.open = true;
        }
        if (w.gap)
            *w.out += ' ';
        w.gap = false, w.text = true;
        escape(w.out, reinterpret_cast<const char *>(p), 1, false);
    }
}

// A link that leads somewhere a reader can follow.
const char *followed_address(const xmlNode *a)
{
    const char *href = node_attribute(a, "href");
    if (!href || !*href || *href == '#' || strncmp(href, "javascript:", 11) == 0)
        return nullptr;
    return href;
}

bool hidden(const xmlNode *element)
{
    const char *style = node_attribute(element, "style");
    const char *aria = node_attribute(element, "aria-hidden");
    return node_attribute(element, "hidden") || (aria && strcmp(aria, "true") == 0) ||
           (style && (strstr(style, "display:none") || strstr(style, "display: none")));
}

// What the element writes before its content; false when it is left out.
bool enter(Writer &w, const xmlNode *n)
{
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        write_text(w, n->content);
        return false;
    }
    if (n->type != XML_ELEMENT_NODE || is_named_any(n, Left) || hidden(n))
        return false;
    const char *name = reinterpret_cast<const char *>(n->name);
    if (is_named_any(n, OwnBlocks) || is_named_any(n, Lists)) {
        end_running(w);
        *w.out += '<', *w.out += name, *w.out += '>';
        w.blocks += !is_named_any(n, Lists);
        w.pre += is_named(n, "pre");
    } else if (is_named_any(n, TextBlocks)) {
        end_running(w);
        if (!w.blocks)
            *w.out += "<p>", w.open = true;
    } else if (is_named_any(n, Containers)) {
        end_running(w);
    } else if (is_named(n, "br")) {
        if (w.text)
            *w.out += "<br>";
        w.gap = false;
    } else if (is_named(n, "a") && !w.link && followed_address(n)) {
        if (w.gap && w.text)
            *w.out += ' ';
        w.gap = false;
        if (!w.blocks && !w.open)
            *w.out += "<p>", w.open = true;
        *w.out += "<a href=\"";
        const char *href = followed_address(n);
        escape(w.out, href, strlen(href), true);
        *w.out += "\">";
        ++w.link;
    } else if ((is_named(n, "td") || is_named(n, "th")) && w.text) {
        w.gap = true;
    }
    return true;
}

void leave(Writer &w, const xmlNode *n)
{
    if (n->type != XML_ELEMENT_NODE)
        return;
    const char *name = reinterpret_cast<const char *>(n->name);
    if (is_named_any(n, OwnBlocks) || is_named_any(n, Lists)) {
        if (w.open)
            *w.out += "</p>";
        w.open = w.text = w.gap = false;
        *w.out += "</", *w.out += name, *w.out += ">\n";
        w.blocks -= !is_named_any(n, Lists);
        w.pre -= is_named(n, "pre");
    } else if (is_named_any(n, TextBlocks) || is_named_any(n, Containers)) {
        end_running(w);
    } else if (is_named(n, "a") && w.link && followed_address(n)) {
        *w.out += "</a>";
        --w.link;
    }
}

}  // namespace

void write_article_html(const xmlNode *element, std::string *out)
{
    Writer w = {out, false, false, false, 0, 0, 0};
    const xmlNode *n = element;
    while (n) {
        bool descend = enter(w, n);
        if (descend && n->children) {
            n = n->children;
            continue;
        }
        if (descend)
            leave(w, n);
        // Up to the next sibling, leaving every element on the way.
        while (n != element && !n->next) {
            n = n->parent;
            leave(w, n);
        }
        n = n == element ? nullptr : n->next;
    }
    end_running(w);
}

void write_text_paragraphs(const char *text, std::string *out)
{
    while (*text) {
        const char *end = strchr(text, '\n');
        size_t length = end ? size_t(end - text) : strlen(text);
        size_t start = 0;
        while (start < length && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r'))
            ++start;
        while (length > start && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r'))
            --length;
        if (length > start) {
            *out += "<p>";
            escape(out, text + start, length - start, false);
            *out += "</p>\n";
        }
        if (!end)
            break;
        text = end + 1;
    }
}
