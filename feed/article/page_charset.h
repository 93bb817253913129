// A web page's charset found as a browser finds it, and the page made UTF-8.
#pragma once
#include <cstddef>
#include <string>

// How the charset was known.
enum PageCharsetSource {
    CharsetFromMark = 1,     // a byte order mark
    CharsetFromHeader = 2,   // the HTTP header's charset parameter
    CharsetFromMeta = 3,     // <meta charset> or <meta http-equiv> in the head
    CharsetFromBytes = 4,    // the bytes themselves
};

// The code page that stands for ISO-2022-JP, which KIV reads itself.
enum { CodePageIso2022Jp = 50220 };

// The page's code page: a byte order mark (UTF-8, UTF-16), else
// header_charset (a name as the Content-Type header gives it; null or empty:
// none; a name KIV does not know counts as none), else a <meta> declaration
// in the page's head, else the bytes: valid UTF-8, ISO-2022-JP by its escape
// sequences, Shift_JIS or EUC-JP by which reads the bytes with fewer faults,
// else windows-1252. 1200 stands for UTF-16 (either order). source, when
// given, says which of those decided.
unsigned page_code_page(const char *page, size_t size, const char *header_charset, int *source = nullptr);

// The page as UTF-8 in out, its byte order mark left out; bytes its code
// page cannot read become U+FFFD. Gives the code page used.
unsigned page_to_utf8(const char *page, size_t size, const char *header_charset, std::string *out);
