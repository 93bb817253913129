// A web page parsed into a tree by libxml2's HTML parser, within bounds.
#pragma once
#include <cstddef>

typedef struct _xmlDoc xmlDoc;

enum {
    // The most of a page that is parsed, in bytes of UTF-8.
    PageMaxBytes = 4 * 1024 * 1024,
    // Elements open at once and elements in all: parsing stops at either,
    // and the tree holds what came before. Real pages stay far below both.
    // The depth is libxml2's own bound too (without its "huge" option);
    // KIV keeps it whatever a later libxml2 allows.
    PageMaxDepth = 256,
    PageMaxElements = 200000,
};

// Parses size bytes of UTF-8 html (at most PageMaxBytes are read) into a
// tree that the caller frees with free_page_tree; null when nothing could
// be parsed. One page is parsed at a time in the process: the parser keeps
// state of its own, and it is built without threads.
xmlDoc *parse_page(const char *html, size_t size);

void free_page_tree(xmlDoc *tree);
