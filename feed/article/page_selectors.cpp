// Names of elements and attributes compare without regard to ASCII case,
// as HTML's do; ids, classes and values compare exactly. A match runs from
// the last compound up the element's ancestors.
#include "page_selectors.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

const char *attribute(const xmlNode *element, const char *text, size_t length)
{
    for (const xmlAttr *a = element->properties; a; a = a->next) {
        const char *name = reinterpret_cast<const char *>(a->name);
        if (strlen(name) != length)
            continue;
        size_t i = 0;
        while (i < length && selector_lower(name[i]) == text[i])
            ++i;
        if (i == length)
            return a->children && a->children->type == XML_TEXT_NODE && a->children->content
                       ? reinterpret_cast<const char *>(a->children->content)
                       : "";
    }
    return nullptr;
}

// 1 when one of value's blank-separated words is the word.
bool has_word(const char *value, const char *word, size_t length)
{
    const char *p = value;
    while (*p) {
        while (is_selector_space(*p))
            ++p;
        const char *start = p;
        while (*p && !is_selector_space(*p))
            ++p;
        if (size_t(p - start) == length && length > 0 && memcmp(start, word, length) == 0)
            return true;
    }
    return false;
}

bool passes(const PageSelector &s, const SelectorTest &t, const xmlNode *element)
{
    const char *name = s.text + t.name, *value = s.text + t.value;
    switch (t.kind) {
    case TestAny:
        return true;
    case TestName: {
        const char *own = reinterpret_cast<const char *>(element->name);
        if (strlen(own) != t.name_length)
            return false;
        for (size_t i = 0; i < t.name_length; ++i)
            if (selector_lower(own[i]) != name[i])
                return false;
        return true;
    }
    case TestId: {
        const char *id = attribute(element, "id", 2);
        return id && strlen(id) == t.name_length && memcmp(id, name, t.name_length) == 0;
    }
    case TestClass: {
        const char *classes = attribute(element, "class", 5);
        return classes && has_word(classes, name, t.name_length);
    }
    case TestAttribute:
        return attribute(element, name, t.name_length) != nullptr;
    case TestEquals: {
        const char *own = attribute(element, name, t.name_length);
        return own && strlen(own) == t.value_length && memcmp(own, value, t.value_length) == 0;
    }
    case TestWord: {
        const char *own = attribute(element, name, t.name_length);
        return own && has_word(own, value, t.value_length);
    }
    }
    return false;
}

bool compound_passes(const PageSelector &s, size_t index, const xmlNode *element)
{
    const SelectorCompound &c = s.compounds[index];
    for (size_t i = c.first_test; i < size_t(c.first_test) + c.test_count; ++i)
        if (!passes(s, s.tests[i], element))
            return false;
    return true;
}

const xmlNode *parent_element(const xmlNode *node)
{
    node = node->parent;
    return node && node->type == XML_ELEMENT_NODE ? node : nullptr;
}

// How a match of compounds first..index against element and its ancestors
// failed: here only (an ancestor further up may still do), or for good (no
// element further up can match, because the ancestors have run out for a
// descendant combinator). Telling the two apart keeps a match linear in
// the element's depth, whatever the selector.
enum Outcome { Matched, FailedHere, FailedForGood };

Outcome match_from(const PageSelector &s, size_t first, size_t index, const xmlNode *element)
{
    if (!compound_passes(s, index, element))
        return FailedHere;
    if (index == first)
        return Matched;
    const SelectorCompound &c = s.compounds[index];
    if (c.combinator == CombinatorChild) {
        const xmlNode *parent = parent_element(element);
        if (!parent)
            return FailedForGood;
        Outcome outcome = match_from(s, first, index - 1, parent);
        return outcome == FailedForGood ? FailedForGood : outcome == Matched ? Matched : FailedHere;
    }
    for (const xmlNode *up = parent_element(element); up; up = parent_element(up)) {
        Outcome outcome = match_from(s, first, index - 1, up);
        if (outcome != FailedHere)
            return outcome;
    }
    return FailedForGood;
}

}  // namespace

int selector_matches(const PageSelector &selector, const xmlNode *element)
{
    if (!element || element->type != XML_ELEMENT_NODE)
        return 0;
    size_t first = 0;
    for (size_t i = 0; i < selector.compound_count; ++i) {
        if (!selector.compounds[i].last)
            continue;
        if (match_from(selector, first, i, element) == Matched)
            return 1;
        first = i + 1;
    }
    return 0;
}
