// The CSS selectors that a feed's fulltext-select and fulltext-drop lines
// hold: element names (and *), #id, .class, [attr], [attr=value],
// [attr~=value], the descendant (blank) and child (>) combinators, and
// alternatives separated by commas. Anything else is a selector KIV cannot
// read, and it is refused whole.
#pragma once
#include <cstddef>

typedef struct _xmlNode xmlNode;

enum {
    SelectorMaxLength = 256,
    // Every part takes at least one byte of the text, so these hold any
    // selector of SelectorMaxLength bytes.
    SelectorMaxParts = SelectorMaxLength,
};

// One test on an element: its name, its id, one of its classes, an
// attribute's presence, its value, or one of its value's words. The texts
// are offsets into the selector's own copy.
struct SelectorTest {
    unsigned char kind;
    unsigned short name, name_length;
    unsigned short value, value_length;
};

// A compound selector: its tests, and how it stands to the compound before
// it in its alternative.
struct SelectorCompound {
    unsigned short first_test, test_count;
    unsigned char combinator;  // none (the first), descendant, child
    unsigned char last;        // the last compound of its alternative
};

// A selector as read: fixed in size, no heap.
struct PageSelector {
    char text[SelectorMaxLength + 1];
    SelectorTest tests[SelectorMaxParts];
    SelectorCompound compounds[SelectorMaxParts];
    unsigned short test_count, compound_count;
};

// Reads text into selector; 1 when it is a selector of the subset within
// SelectorMaxLength bytes, 0 (selector unusable) when not.
int read_selector(const char *text, PageSelector *selector);

// 1 when element matches one of the selector's alternatives.
int selector_matches(const PageSelector &selector, const xmlNode *element);
