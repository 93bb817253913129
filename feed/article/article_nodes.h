// What the article's finder and writer ask of a page's elements: their
// names, attributes, text and links, walked without recursion so that the
// depth of a page costs no stack.
#pragma once
#include <cstddef>
#include <string>

typedef struct _xmlNode xmlNode;

// The element's attribute value, or null when it has none.
const char *node_attribute(const xmlNode *element, const char *name);

bool is_named(const xmlNode *node, const char *name);
bool is_named_any(const xmlNode *node, const char *const *names);
bool is_heading(const xmlNode *node);

// The next node after node in document order within root, descending into
// its children when descend is true; null past root's last node.
const xmlNode *next_in(const xmlNode *node, const xmlNode *root, bool descend = true);

// The node's text with its white space folded to single blanks and trimmed.
std::string node_text(const xmlNode *node);

// Characters (not bytes) of UTF-8 text.
size_t character_count(const char *text, size_t length);

// Two titles that name the same article: equal but for case, punctuation
// and spacing, or one of them the other with a site's name added.
bool same_title(const char *a, const char *b);

// Unlinks node from its tree and frees it.
void remove_node(xmlNode *node);
