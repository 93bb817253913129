// Element helpers over libxml2's tree.
#include "article_nodes.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

// Space, tab, newline, carriage return and form feed.
bool is_blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A title folded for comparison: ASCII letters in lower case, every run of
// other ASCII bytes one blank, other characters as they are.
std::string folded_title(const char *text)
{
    std::string folded;
    bool gap = false;
    // "The  Cat's Hat!" folds to "the cat s hat". No blank is added before the first word or after
    // the last. Bytes from 0x80 up are kept as they are, so non-ASCII letters keep their case.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        unsigned char c = *p;
        bool word = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!word) {
            gap = true;
            continue;
        }
        if (gap && !folded.empty())
            folded += ' ';
        gap = false;
        folded += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return folded;
}

}  // namespace

const char *node_attribute(const xmlNode *element, const char *name)
{
    if (!element || element->type != XML_ELEMENT_NODE)
        return nullptr;
    for (const xmlAttr *a = element->properties; a; a = a->next)
        if (strcmp(reinterpret_cast<const char *>(a->name), name) == 0)
            return a->children && a->children->content ? reinterpret_cast<const char *>(a->children->content) : "";
    return nullptr;
}

bool is_named(const xmlNode *node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

bool is_named_any(const xmlNode *node, const char *const *names)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return false;
    for (; *names; ++names)
        if (strcmp(reinterpret_cast<const char *>(node->name), *names) == 0)
            return true;
    return false;
}

bool is_heading(const xmlNode *node)
{
    static const char *const headings[] = {"h1", "h2", "h3", "h4", "h5", "h6", nullptr};
    return is_named_any(node, headings);
}

const xmlNode *next_in(const xmlNode *node, const xmlNode *root, bool descend)
{
    // Only elements are descended into. Climbing stops at root, so the walk never leaves root's
    // subtree.
    if (descend && node->children && node->type == XML_ELEMENT_NODE)
        return node->children;
    if (node == root)
        return nullptr;
    while (!node->next) {
        node = node->parent;
        if (!node || node == root)
            return nullptr;
    }
    return node->next;
}

std::string node_text(const xmlNode *node)
{
    std::string text;
    bool gap = false;
    // Blanks fold across text-node boundaries, so "a" and " b" give "a b". A leading gap is
    // dropped by the empty test, and a trailing gap is never written.
    for (const xmlNode *n = node; n; n = next_in(n, node)) {
        if (n->type != XML_TEXT_NODE && n->type != XML_CDATA_SECTION_NODE)
            continue;
        for (const unsigned char *p = n->content; p && *p; ++p) {
            if (is_blank(*p)) {
                gap = true;
                continue;
            }
            if (gap && !text.empty())
                text += ' ';
            gap = false;
            text += char(*p);
        }
    }
    return text;
}

size_t character_count(const char *text, size_t length)
{
    size_t count = 0;
    // Each byte except the UTF-8 continuation bytes (10xxxxxx) counts as one character.
    for (size_t i = 0; i < length; ++i)
        count += (static_cast<unsigned char>(text[i]) & 0xc0) != 0x80;
    return count;
}

bool same_title(const char *a, const char *b)
{
    if (!a || !b)
        return false;
    std::string x = folded_title(a), y = folded_title(b);
    // After the swap, x is the shorter title.
    if (x.size() > y.size())
        x.swap(y);
    if (x.empty())
        return false;
    if (x == y)
        return true;
    // "Title - Site", "Site | Title": the shorter is most of the longer.
    return x.size() >= 15 && x.size() * 2 >= y.size() && y.find(x) != std::string::npos;
}

void remove_node(xmlNode *node)
{
    // Unlinking first means the parent and siblings no longer point at the freed node; the caller
    // must not use node afterwards.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}
