// A page's charset as a browser finds it, and the page made UTF-8: marks,
// the header, <meta> in the head, and the bytes of Japanese pages.
#include "feed/article/page_charset.h"
#include "feed/read/code_pages.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// "これは日本語の記事です。" in each form.
const std::string Utf8 = "\xe3\x81\x93\xe3\x82\x8c\xe3\x81\xaf\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae"
                         "\xe8\xa8\x98\xe4\xba\x8b\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82";
const std::string Sjis = "\x82\xb1\x82\xea\x82\xcd\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x8b\x4c\x8e\x96\x82\xc5\x82\xb7"
                         "\x81\x42";
const std::string Euc = "\xa4\xb3\xa4\xec\xa4\xcf\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xb5\xad\xbb\xf6\xa4\xc7\xa4\xb9"
                        "\xa1\xa3";
const std::string Jis = "\x1b$B$3$l$OF|K\\8l$N5-;v$G$9!#\x1b(B";

struct Case {
    const char *what;
    std::string page;
    const char *header;
    unsigned code_page;
    int source;
};

TEST(PageCharset, FoundAsABrowserFindsIt)
{
    const std::string body = "<body><p>" + Sjis + "</p></body>";
    const Case cases[] = {
        {"UTF-8 mark beats the header", "\xef\xbb\xbf<p>" + Utf8, "shift_jis", CodePageUtf8, CharsetFromMark},
        {"UTF-16 mark", std::string("\xff\xfe<\0p\0", 6), nullptr, 1200, CharsetFromMark},
        {"header beats meta", "<meta charset=euc-jp>" + body, "Shift_JIS", CodePageShiftJis, CharsetFromHeader},
        {"unknown header name passed over", "<meta charset=\"shift_jis\">" + body, "x-klingon", CodePageShiftJis,
         CharsetFromMeta},
        {"meta charset", "<html><head><meta charset='EUC-JP'></head><p>" + Euc, nullptr, CodePageEucJp,
         CharsetFromMeta},
        {"http-equiv only", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">" + body,
         nullptr, CodePageShiftJis, CharsetFromMeta},
        {"content without http-equiv", "<meta content=\"text/html; charset=euc-jp\">" + body, nullptr,
         CodePageShiftJis, CharsetFromBytes},
        {"meta in a comment", "<!-- <meta charset=euc-jp> -->" + body, nullptr, CodePageShiftJis, CharsetFromBytes},
        {"meta after <body>", body + "<meta charset=euc-jp>", nullptr, CodePageShiftJis, CharsetFromBytes},
        {"meta past a long head", "<head><style>" + std::string(70000, 'x') + "</style><meta charset=euc-jp>" + body,
         nullptr, CodePageShiftJis, CharsetFromBytes},
        {"valid UTF-8", "<p>" + Utf8, nullptr, CodePageUtf8, CharsetFromBytes},
        {"undeclared Shift_JIS", body, nullptr, CodePageShiftJis, CharsetFromBytes},
        {"undeclared EUC-JP", "<p>" + Euc + "</p>", nullptr, CodePageEucJp, CharsetFromBytes},
        {"undeclared ISO-2022-JP", "<p>" + Jis + "</p>", nullptr, CodePageIso2022Jp, CharsetFromBytes},
        {"Latin-1 bytes", "<p>caf\xe9 cr\xe8me</p>", nullptr, 1252, CharsetFromBytes},
    };
    for (const Case &c : cases) {
        int source = 0;
        EXPECT_EQ(c.code_page, page_code_page(c.page.data(), c.page.size(), c.header, &source)) << c.what;
        EXPECT_EQ(c.source, source) << c.what;
    }
}

TEST(PageCharset, EveryJapaneseFormBecomesTheSameUtf8)
{
    for (const std::string &form : {Utf8, Sjis, Euc, Jis}) {
        std::string page = "<p>" + form + "</p>", out;
        page_to_utf8(page.data(), page.size(), nullptr, &out);
        EXPECT_EQ("<p>" + Utf8 + "</p>", out);
    }
    // A byte order mark is left out.
    std::string out, page = "\xef\xbb\xbf<p>" + Utf8 + "</p>";
    page_to_utf8(page.data(), page.size(), nullptr, &out);
    EXPECT_EQ("<p>" + Utf8 + "</p>", out);
    // Declared UTF-8 that is not: the faulty bytes become U+FFFD, the rest stays.
    page = "<meta charset=utf-8><p>a\xff" "b</p>";
    EXPECT_EQ(unsigned(CodePageUtf8), page_to_utf8(page.data(), page.size(), nullptr, &out));
    EXPECT_EQ("<meta charset=utf-8><p>a\xef\xbf\xbd" "b</p>", out);
}

}  // namespace
