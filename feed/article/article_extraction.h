// The article of a web page, found for an item of a full-text feed: the
// page's bytes in, the article as simple HTML in UTF-8 out, which KIV's
// HTML-to-text conversion makes readable as it makes a feed's HTML.
#pragma once
#include "settings/css_selectors.h"

#include <cstddef>

enum ArticleResult {
    ArticleFound = 0,      // out holds the article
    ArticleCut = 1,        // out holds the article's first paragraphs: the rest did not fit
    ArticleNone = 2,       // nothing article-like: a login page, a cookie wall, an index
    ArticleBadSelector = 3,  // a selector of the request cannot be read
};

enum {
    // At most this many fulltext-drop selectors count.
    ArticleMaxDrops = SelectorMaxDrops,
    // The least text (in characters) an article holds.
    ArticleMinCharacters = 200,
};

struct ArticleRequest {
    const char *page;            // the page's bytes as downloaded
    size_t page_size;
    const char *header_charset;  // the HTTP header's charset (null: none)
    const char *title;           // the item's title in UTF-8 (null: none)
    const char *select;          // the part that holds the article (null: found by scoring)
    const char *const *drops;    // parts removed before anything else
    size_t drop_count;
};

// Finds the article of request's page and writes it into out (out_size
// bytes, terminated; empty unless found): an article's JSON-LD articleBody
// whose headline matches the title, else the elements that select matches
// (all of them, in page order), else the article found by scoring, with
// relaxed rules when the strict ones find too little. The article begins
// after its title. Gives an ArticleResult.
int extract_article(const ArticleRequest &request, char *out, size_t out_size);
