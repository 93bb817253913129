// A downloaded feed file made into a parsed document, within the bounds that
// keep the parser's stack, time and memory safe.
#pragma once
#include "document_shape.h"

class TiXmlDocument;

// Loads a feed file into document as TiXmlDocument::LoadFile would; 1 when
// it parsed without error. A document beyond the bounds of document_shape.h
// is refused unparsed. On 0, failure (when given) says why: the parser's
// error description or the bound the document passed.
int load_feed_document(TiXmlDocument *document, const char *file_path, const char **failure = nullptr);
// The steps of load_feed_document besides the measure. The file's text as
// LoadFile reads it (line ends made LF, ending at its first NUL, zero bytes
// behind it), to be freed with free(); null with the error in document. And
// the parse of a text into document, 1 without error.
char *read_feed_text(TiXmlDocument *document, const char *file_path);
int parse_feed_text(TiXmlDocument *document, const char *text);
