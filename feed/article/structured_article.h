// An article's text as the page gives it in structured data: the
// articleBody of a JSON-LD object (schema.org's Article and its kinds).
#pragma once
#include <string>

typedef struct _xmlDoc xmlDoc;

// The articleBody of the page's JSON-LD whose headline (or name) is the
// same title as title; with no title, the first articleBody. false when
// there is none.
bool structured_article_body(const xmlDoc *tree, const char *title, std::string *body);
