// Names of elements and attributes compare without regard to ASCII case,
// as HTML's do; ids, classes and values compare exactly. A match runs from
// the last compound up the element's ancestors.
#include "page_selectors.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

enum TestKind { TestName, TestAny, TestId, TestClass, TestAttribute, TestEquals, TestWord };
enum Combinator { CombinatorNone, CombinatorDescendant, CombinatorChild };

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is_name_byte(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
           u >= 0x80;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

struct Reader {
    PageSelector *selector;
    size_t at;
};

// A name at the reader (letters, digits, '-', '_', non-ASCII); its length.
size_t read_name(Reader &r)
{
    size_t start = r.at;
    while (is_name_byte(r.selector->text[r.at]))
        ++r.at;
    return r.at - start;
}

bool add_test(Reader &r, TestKind kind, size_t name, size_t name_length, size_t value = 0, size_t value_length = 0)
{
    PageSelector *s = r.selector;
    if (s->test_count >= SelectorMaxParts || name_length == 0)
        return false;
    s->tests[s->test_count++] = {static_cast<unsigned char>(kind), static_cast<unsigned short>(name),
                                 static_cast<unsigned short>(name_length), static_cast<unsigned short>(value),
                                 static_cast<unsigned short>(value_length)};
    return true;
}

// [name], [name=value], [name~=value]; the value bare or quoted.
bool read_attribute(Reader &r)
{
    char *text = r.selector->text;
    ++r.at;
    while (is_space(text[r.at]))
        ++r.at;
    size_t name = r.at, name_length = read_name(r);
    while (is_space(text[r.at]))
        ++r.at;
    TestKind kind = TestAttribute;
    size_t value = 0, value_length = 0;
    if (text[r.at] == '=' || (text[r.at] == '~' && text[r.at + 1] == '=')) {
        kind = text[r.at] == '=' ? TestEquals : TestWord;
        r.at += kind == TestEquals ? 1 : 2;
        while (is_space(text[r.at]))
            ++r.at;
        char quote = text[r.at];
        if (quote == '"' || quote == '\'') {
            value = ++r.at;
            while (text[r.at] && text[r.at] != quote)
                ++r.at;
            if (!text[r.at])
                return false;
            value_length = r.at++ - value;
        } else {
            value = r.at, value_length = read_name(r);
            if (value_length == 0)
                return false;
        }
        while (is_space(text[r.at]))
            ++r.at;
    }
    if (text[r.at] != ']')
        return false;
    ++r.at;
    for (size_t i = name; i < name + name_length; ++i)
        text[i] = lower(text[i]);
    return add_test(r, kind, name, name_length, value, value_length);
}

bool read_compound(Reader &r, Combinator combinator)
{
    PageSelector *s = r.selector;
    if (s->compound_count >= SelectorMaxParts)
        return false;
    SelectorCompound &compound = s->compounds[s->compound_count];
    compound.first_test = s->test_count;
    compound.combinator = static_cast<unsigned char>(combinator);
    compound.last = 0;
    char *text = s->text;
    if (text[r.at] == '*') {
        ++r.at;
        add_test(r, TestAny, r.at - 1, 1);
    } else if (is_name_byte(text[r.at])) {
        size_t name = r.at, length = read_name(r);
        for (size_t i = name; i < name + length; ++i)
            text[i] = lower(text[i]);
        add_test(r, TestName, name, length);
    }
    for (;;) {
        char c = text[r.at];
        if (c == '#' || c == '.') {
            ++r.at;
            size_t name = r.at, length = read_name(r);
            if (!add_test(r, c == '#' ? TestId : TestClass, name, length))
                return false;
        } else if (c == '[') {
            if (!read_attribute(r))
                return false;
        } else {
            break;
        }
    }
    compound.test_count = static_cast<unsigned short>(s->test_count - compound.first_test);
    if (compound.test_count == 0)
        return false;
    ++s->compound_count;
    return true;
}

const char *attribute(const xmlNode *element, const char *text, size_t length)
{
    for (const xmlAttr *a = element->properties; a; a = a->next) {
        const char *name = reinterpret_cast<const char *>(a->name);
        if (strlen(name) != length)
            continue;
        size_t i = 0;
        while (i < length && lower(name[i]) == text[i])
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
        while (is_space(*p))
            ++p;
        const char *start = p;
        while (*p && !is_space(*p))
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
            if (lower(own[i]) != name[i])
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

int read_selector(const char *text, PageSelector *selector)
{
    memset(selector, 0, sizeof *selector);
    size_t length = strlen(text);
    if (length > SelectorMaxLength)
        return 0;
    memcpy(selector->text, text, length + 1);
    Reader r = {selector, 0};
    char *t = selector->text;
    for (;;) {
        while (is_space(t[r.at]))
            ++r.at;
        if (!read_compound(r, CombinatorNone))
            return 0;
        for (;;) {
            size_t before = r.at;
            while (is_space(t[r.at]))
                ++r.at;
            Combinator combinator = r.at > before ? CombinatorDescendant : CombinatorNone;
            if (t[r.at] == '>') {
                ++r.at, combinator = CombinatorChild;
                while (is_space(t[r.at]))
                    ++r.at;
            }
            if (t[r.at] == ',' || t[r.at] == '\0') {
                if (combinator == CombinatorChild)
                    return 0;
                break;
            }
            if (combinator == CombinatorNone || !read_compound(r, combinator))
                return 0;
        }
        selector->compounds[selector->compound_count - 1].last = 1;
        if (t[r.at] == '\0')
            return 1;
        ++r.at;
    }
}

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
