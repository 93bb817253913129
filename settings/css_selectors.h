// The CSS selectors that a feed's fulltext-select and fulltext-drop lines
// hold: element names (and *), #id, .class, [attr], [attr=value],
// [attr~=value], the descendant (blank) and child (>) combinators, and
// alternatives separated by commas. Anything else is a selector KIV cannot
// read, and it is refused whole. Reading one is all that feeds.ini needs;
// its match in a page is the article finder's (feed/article/page_selectors.h).
#pragma once

enum {
    SelectorMaxLength = 256,
    // Every part takes at least one byte of the text, so these hold any
    // selector of SelectorMaxLength bytes.
    SelectorMaxParts = SelectorMaxLength,
    // The fulltext-drop selectors a feed may have.
    SelectorMaxDrops = 16,
};

// HTML's white space, which parts a selector's compounds as it parts the
// words of a class attribute.
inline bool is_selector_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// Element and attribute names are ASCII and fold so; a selector keeps them folded.
inline char selector_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

enum SelectorTestKind { TestName, TestAny, TestId, TestClass, TestAttribute, TestEquals, TestWord };
enum SelectorCombinator { CombinatorNone, CombinatorDescendant, CombinatorChild };

// One test on an element: its name, its id, one of its classes, an
// attribute's presence, its value, or one of its value's words. The texts
// are offsets into the selector's own copy, names in lower case.
struct SelectorTest {
    unsigned char kind;  // a SelectorTestKind
    unsigned short name, name_length;
    unsigned short value, value_length;
};

// A compound selector: its tests, and how it stands to the compound before
// it in its alternative.
struct SelectorCompound {
    unsigned short first_test, test_count;
    unsigned char combinator;  // a SelectorCombinator: none (the first), descendant, child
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
