// A selector is read into its own copy of the text, names folded there, so
// that a match compares bytes and allocates nothing.
#include "css_selectors.h"

#include <cstring>

namespace {

// Bytes 0x80 and above count, so UTF-8 names pass whole; the NUL does not, which ends every name
// scan at the text's end.
bool is_name_byte(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
           u >= 0x80;
}

// A cursor over the selector's own copy of the text; at is the offset of the next unread byte.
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

// A zero name_length refuses the test, which is how '#' or '.' with no name after it fails;
// offsets fit an unsigned short because the text is at most SelectorMaxLength bytes.
bool add_test(Reader &r, SelectorTestKind kind, size_t name, size_t name_length, size_t value = 0, size_t value_length = 0)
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
    while (is_selector_space(text[r.at]))
        ++r.at;
    size_t name = r.at, name_length = read_name(r);
    while (is_selector_space(text[r.at]))
        ++r.at;
    SelectorTestKind kind = TestAttribute;
    size_t value = 0, value_length = 0;
    // A '~' without '=' keeps TestAttribute and then fails the ']' check below.
    if (text[r.at] == '=' || (text[r.at] == '~' && text[r.at + 1] == '=')) {
        kind = text[r.at] == '=' ? TestEquals : TestWord;
        r.at += kind == TestEquals ? 1 : 2;
        while (is_selector_space(text[r.at]))
            ++r.at;
        char quote = text[r.at];
        if (quote == '"' || quote == '\'') {
            // For [rel="a b"], value is 6, the loop stops on the closing quote at 9, value_length
            // is 3, and at moves on to the ']'.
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
        while (is_selector_space(text[r.at]))
            ++r.at;
    }
    if (text[r.at] != ']')
        return false;
    ++r.at;
    // Only the attribute name is folded; the value stays as written.
    for (size_t i = name; i < name + name_length; ++i)
        text[i] = selector_lower(text[i]);
    return add_test(r, kind, name, name_length, value, value_length);
}

// compound_count grows only when the compound has a test; read_selector sets last afterward.
bool read_compound(Reader &r, SelectorCombinator combinator)
{
    PageSelector *s = r.selector;
    if (s->compound_count >= SelectorMaxParts)
        return false;
    SelectorCompound &compound = s->compounds[s->compound_count];
    compound.first_test = s->test_count;
    compound.combinator = static_cast<unsigned char>(combinator);
    compound.last = 0;
    char *text = s->text;
    // The star test uses the star's own offset and length 1 so that add_test's zero-length check
    // lets it through.
    if (text[r.at] == '*') {
        ++r.at;
        add_test(r, TestAny, r.at - 1, 1);
    } else if (is_name_byte(text[r.at])) {
        size_t name = r.at, length = read_name(r);
        for (size_t i = name; i < name + length; ++i)
            text[i] = selector_lower(text[i]);
        add_test(r, TestName, name, length);
    }
    // Takes tests in any order until another byte: div.a#b gives name, class and id tests, so
    // test_count is 3; id and class names are not folded.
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
    // Nothing read, as after a trailing comma, refuses the selector.
    if (compound.test_count == 0)
        return false;
    ++s->compound_count;
    return true;
}

}  // namespace

int read_selector(const char *text, PageSelector *selector)
{
    memset(selector, 0, sizeof *selector);
    size_t length = strlen(text);
    // Checked before the copy, so the text and its NUL fit the SelectorMaxLength + 1 bytes.
    if (length > SelectorMaxLength)
        return 0;
    // A control character is no part of a selector, and would break the
    // line of feeds.ini that holds it.
    for (size_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f) && !is_selector_space(text[i]))
            return 0;
    memcpy(selector->text, text, length + 1);
    Reader r = {selector, 0};
    char *t = selector->text;
    // One pass per comma-separated alternative.
    for (;;) {
        while (is_selector_space(t[r.at]))
            ++r.at;
        if (!read_compound(r, CombinatorNone))
            return 0;
        for (;;) {
            size_t before = r.at;
            while (is_selector_space(t[r.at]))
                ++r.at;
            // Blanks alone make a descendant step and '>' a child step; neither leaves
            // CombinatorNone, which is refused below unless a comma or the end follows, so
            // div:hover fails at ':'.
            SelectorCombinator combinator = r.at > before ? CombinatorDescendant : CombinatorNone;
            if (t[r.at] == '>') {
                ++r.at, combinator = CombinatorChild;
                while (is_selector_space(t[r.at]))
                    ++r.at;
            }
            if (t[r.at] == ',' || t[r.at] == '\0') {
                // A '>' with nothing after it, as in "ul >", is refused.
                if (combinator == CombinatorChild)
                    return 0;
                break;
            }
            if (combinator == CombinatorNone || !read_compound(r, combinator))
                return 0;
        }
        // At least one compound was read in this alternative, so compound_count - 1 is a valid
        // index.
        selector->compounds[selector->compound_count - 1].last = 1;
        if (t[r.at] == '\0')
            return 1;
        ++r.at;
    }
}

