// A page's charset. A declaration names a code page only when KIV knows the
// name; one it does not know is passed over, as a browser passes it over.
#include "page_charset.h"

#include "feed/read/code_pages.h"

#include <algorithm>
#include <cstring>

namespace {

// Where a <meta> declaration counts: the head, which ends where <body>
// starts. Real pages may carry 30 KiB of scripts and styles before it, so
// the look goes further than the 1024 bytes of a strict prescan.
const size_t HeadLook = 64 * 1024;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool starts_folded(const char *p, const char *end, const char *word)
{
    for (; *word; ++p, ++word)
        if (p >= end || lower(*p) != *word)
            return false;
    return true;
}

// The code page of a name of at most 40 bytes; ISO-2022-JP is read here.
unsigned code_page_of_name(const char *name, size_t length)
{
    char copy[41];
    if (length == 0 || length >= sizeof copy)
        return 0;
    memcpy(copy, name, length);
    copy[length] = '\0';
    if (same_folded(copy, "iso-2022-jp") || same_folded(copy, "csiso2022jp"))
        return CodePageIso2022Jp;
    return code_page_of(copy);
}

// The charset named by "...; charset=NAME" (a Content-Type value), quotes
// allowed; 0 when none or unknown.
unsigned charset_parameter(const char *p, const char *end)
{
    for (; p < end; ++p) {
        if (!starts_folded(p, end, "charset"))
            continue;
        const char *q = p + 7;
        while (q < end && is_space(*q))
            ++q;
        if (q >= end || *q != '=')
            continue;
        ++q;
        while (q < end && is_space(*q))
            ++q;
        char quote = q < end && (*q == '"' || *q == '\'') ? *q++ : 0;
        const char *name = q;
        while (q < end && *q != quote && *q != ';' && (quote || !is_space(*q)))
            ++q;
        return code_page_of_name(name, size_t(q - name));
    }
    return 0;
}

// One attribute of a tag: its name and value, unquoted; false at the tag's end.
bool next_attribute(const char *&p, const char *end, const char **name, size_t *name_length, const char **value,
                    size_t *value_length)
{
    while (p < end && (is_space(*p) || *p == '/'))
        ++p;
    if (p >= end || *p == '>')
        return false;
    *name = p;
    while (p < end && !is_space(*p) && *p != '=' && *p != '>' && *p != '/')
        ++p;
    *name_length = size_t(p - *name);
    *value = p, *value_length = 0;
    while (p < end && is_space(*p))
        ++p;
    if (p >= end || *p != '=')
        return true;
    ++p;
    while (p < end && is_space(*p))
        ++p;
    if (p < end && (*p == '"' || *p == '\'')) {
        char quote = *p++;
        *value = p;
        while (p < end && *p != quote)
            ++p;
        *value_length = size_t(p - *value);
        if (p < end)
            ++p;
    } else {
        *value = p;
        while (p < end && !is_space(*p) && *p != '>')
            ++p;
        *value_length = size_t(p - *value);
    }
    return true;
}

bool named(const char *name, size_t length, const char *word)
{
    return strlen(word) == length && starts_folded(name, name + length, word);
}

// The code page a <meta> of the head declares, 0 when none does.
unsigned meta_code_page(const char *page, size_t size)
{
    const char *end = page + (size < HeadLook ? size : HeadLook);
    for (const char *p = page; p < end; ++p) {
        if (*p != '<')
            continue;
        if (starts_folded(p, end, "<!--")) {
            static const char close_mark[] = "-->";
            const char *close = std::search(p + 4, end, close_mark, close_mark + 3);
            if (close == end)
                return 0;
            p = close + 2;
            continue;
        }
        if (starts_folded(p, end, "<body"))
            return 0;
        if (!starts_folded(p, end, "<meta") || p + 5 >= end || !(is_space(p[5]) || p[5] == '/'))
            continue;
        const char *q = p + 5, *name, *value;
        size_t name_length, value_length;
        bool content_type = false;
        unsigned from_content = 0;
        while (next_attribute(q, end, &name, &name_length, &value, &value_length)) {
            if (named(name, name_length, "charset")) {
                unsigned code_page = code_page_of_name(value, value_length);
                if (code_page)
                    return code_page;
            } else if (named(name, name_length, "http-equiv")) {
                content_type = named(value, value_length, "content-type");
            } else if (named(name, name_length, "content")) {
                from_content = charset_parameter(value, value + value_length);
            }
        }
        if (content_type && from_content)
            return from_content;
        p = q;
    }
    return 0;
}

// Faults in reading bytes as Shift_JIS (as_sjis) or EUC-JP, and how many
// kana the reading finds: text in the other code page reads as faults or as
// rare kanji, rarely as kana.
void japanese_reading(const unsigned char *p, const unsigned char *end, bool as_sjis, size_t *faults, size_t *kana)
{
    *faults = *kana = 0;
    while (p < end) {
        unsigned char c = *p++;
        if (c < 0x80)
            continue;
        if (as_sjis) {
            if (c >= 0xa1 && c <= 0xdf)
                continue;  // a half-width katakana
            if (!((c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc)) || p >= end ||
                !((*p >= 0x40 && *p <= 0x7e) || (*p >= 0x80 && *p <= 0xfc))) {
                ++*faults;
                continue;
            }
            if ((c == 0x82 && *p >= 0x9f && *p <= 0xf1) || (c == 0x83 && *p >= 0x40 && *p <= 0x96))
                ++*kana;
            ++p;
        } else {
            size_t trail = c == 0x8f ? 2 : 1;
            bool lead = c == 0x8e || c == 0x8f || (c >= 0xa1 && c <= 0xfe);
            if (!lead || size_t(end - p) < trail || p[0] < 0xa1 || p[0] > 0xfe ||
                (trail == 2 && (p[1] < 0xa1 || p[1] > 0xfe))) {
                ++*faults;
                continue;
            }
            if ((c == 0xa4 || c == 0xa5) && trail == 1)
                ++*kana;
            p += trail;
        }
    }
}

unsigned code_page_of_bytes(const char *page, size_t size)
{
    // ISO-2022-JP is seven-bit, so valid UTF-8 too: its escapes tell it.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(page), *end = p + size;
    bool eight_bit = false, escapes = false;
    for (const unsigned char *q = p; q < end; ++q) {
        if (*q >= 0x80)
            eight_bit = true;
        else if (*q == 0x1b && end - q >= 3 && q[1] == '$' && (q[2] == 'B' || q[2] == '@'))
            escapes = true;
    }
    if (escapes && !eight_bit)
        return CodePageIso2022Jp;
    if (is_valid_utf8(page, size))
        return CodePageUtf8;
    size_t sjis_faults, sjis_kana, euc_faults, euc_kana;
    japanese_reading(p, end, true, &sjis_faults, &sjis_kana);
    japanese_reading(p, end, false, &euc_faults, &euc_kana);
    if (sjis_kana + euc_kana == 0)
        return 1252;
    if (sjis_faults != euc_faults)
        return sjis_faults < euc_faults ? CodePageShiftJis : CodePageEucJp;
    return sjis_kana >= euc_kana ? CodePageShiftJis : CodePageEucJp;
}

// ISO-2022-JP rewritten as EUC-JP, which the system converts: the two hold
// JIS X 0208 in the same rows, one by escapes, the other by the high bit.
std::string iso2022jp_as_euc(const char *page, size_t size)
{
    std::string euc;
    euc.reserve(size);
    enum { Ascii, Kanji, Kana } mode = Ascii;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(page[i]);
        if (c == 0x1b && i + 2 < size) {
            char a = page[i + 1], b = page[i + 2];
            if (a == '$' && (b == 'B' || b == '@')) {
                mode = Kanji, i += 2;
                continue;
            }
            if (a == '(' && (b == 'B' || b == 'J')) {
                mode = Ascii, i += 2;
                continue;
            }
            if (a == '(' && b == 'I') {
                mode = Kana, i += 2;
                continue;
            }
        }
        if (c == '\n' || c == '\r' || c < 0x21 || c > 0x7e)
            euc += char(c);
        else if (mode == Kanji && i + 1 < size)
            euc += char(c | 0x80), euc += char(static_cast<unsigned char>(page[++i]) | 0x80);
        else if (mode == Kana && c <= 0x5f)
            euc += char(0x8e), euc += char(c | 0x80);
        else
            euc += char(c);
    }
    return euc;
}

}  // namespace

unsigned page_code_page(const char *page, size_t size, const char *header_charset, int *source)
{
    int found = CharsetFromMark;
    unsigned code_page = 0;
    if (size >= 3 && memcmp(page, "\xef\xbb\xbf", 3) == 0)
        code_page = CodePageUtf8;
    else if (size >= 2 && (memcmp(page, "\xff\xfe", 2) == 0 || memcmp(page, "\xfe\xff", 2) == 0))
        code_page = 1200;
    if (!code_page && header_charset)
        found = CharsetFromHeader, code_page = code_page_of_name(header_charset, strlen(header_charset));
    if (!code_page)
        found = CharsetFromMeta, code_page = meta_code_page(page, size);
    if (!code_page)
        found = CharsetFromBytes, code_page = code_page_of_bytes(page, size);
    if (source)
        *source = found;
    return code_page;
}

unsigned page_to_utf8(const char *page, size_t size, const char *header_charset, std::string *out)
{
    out->clear();
    unsigned code_page = page_code_page(page, size, header_charset);
    if (code_page == 1200 && unicode_text_to_utf8(page, size, out))
        return code_page;
    if (code_page == CodePageUtf8 && size >= 3 && memcmp(page, "\xef\xbb\xbf", 3) == 0)
        page += 3, size -= 3;
    if (code_page == CodePageUtf8 && is_valid_utf8(page, size)) {
        out->assign(page, size);
        return code_page;
    }
    if (code_page == CodePageIso2022Jp) {
        std::string euc = iso2022jp_as_euc(page, size);
        if (convert_to_utf8(CodePageEucJp, euc.data(), euc.size(), out))
            return code_page;
    } else if (convert_to_utf8(code_page, page, size, out)) {
        return code_page;
    }
    // A code page the system cannot convert: its ASCII survives.
    out->clear();
    for (size_t i = 0; i < size; ++i)
        *out += static_cast<unsigned char>(page[i]) < 0x80 ? page[i] : '?';
    return code_page;
}
