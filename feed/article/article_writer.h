// The article written as simple HTML in UTF-8: paragraphs, headings, lists,
// quotes, preformatted text, line breaks and links, nothing else; images,
// forms, scripts and styles are left out, tables become a line a row.
#pragma once
#include <string>

typedef struct _xmlNode xmlNode;

// Appends the HTML of element and what it holds to out.
void write_article_html(const xmlNode *element, std::string *out);

// Appends plain text (an article body given as data) as paragraphs, one for
// each of its lines that is not blank.
void write_text_paragraphs(const char *text, std::string *out);
