// The parser runs with its network and error output off, and reads the
// page as the UTF-8 it was made into, whatever its <meta> says; a hook on each
// start tag counts elements and depth and stops the parser at a bound, so
// that a page nested a hundred thousand deep or of a million empty elements
// costs no more than one at the bounds.
#include "page_tree.h"

#include "native/platform.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

namespace {

// libxml2 is built without threads: its globals (the last error, the
// dictionaries' set-up) are shared, so one page at a time goes through it.
SRWLOCK parser_lock = SRWLOCK_INIT;

struct ParseBounds {
    startElementSAXFunc start_element;
    size_t elements;
};

void bounded_start(void *context, const xmlChar *name, const xmlChar **attributes)
{
    htmlParserCtxtPtr parser = static_cast<htmlParserCtxtPtr>(context);
    ParseBounds *bounds = static_cast<ParseBounds *>(parser->_private);
    if (++bounds->elements > PageMaxElements || parser->nameNr > PageMaxDepth) {
        xmlStopParser(parser);
        return;
    }
    bounds->start_element(context, name, attributes);
}

}  // namespace

xmlDoc *parse_page(const char *html, size_t size)
{
    if (size > PageMaxBytes)
        size = PageMaxBytes;
    AcquireSRWLockExclusive(&parser_lock);
    xmlInitParser();
    xmlDoc *tree = nullptr;
    htmlParserCtxtPtr parser = htmlCreateMemoryParserCtxt(size ? html : " ", size ? int(size) : 1);
    if (parser) {
        ParseBounds bounds = {parser->sax->startElement, 0};
        parser->sax->startElement = bounded_start;
        parser->_private = &bounds;
        htmlCtxtUseOptions(parser, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                       HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT);
        xmlSwitchEncoding(parser, XML_CHAR_ENCODING_UTF8);
        htmlParseDocument(parser);
        tree = parser->myDoc;
        parser->myDoc = nullptr;
        htmlFreeParserCtxt(parser);
    }
    ReleaseSRWLockExclusive(&parser_lock);
    return tree;
}

void free_page_tree(xmlDoc *tree)
{
    if (!tree)
        return;
    AcquireSRWLockExclusive(&parser_lock);
    xmlFreeDoc(tree);
    ReleaseSRWLockExclusive(&parser_lock);
}
