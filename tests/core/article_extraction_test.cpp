// The article of a page: structured data, a feed's selectors, scoring, the
// pages that hold no article, hostile pages, and the floor of quality on
// the article benchmark's pages.
#include "feed/article/article_extraction.h"
#include "feed/fetch/inflate.h"
#include "feed/read/html_text.h"

#include <rapidjson/document.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

// e.html and e.text are read up to the first NUL in their buffers, so a result that wrote nothing
// shows as an empty string.
struct Extraction {
    int result;
    std::string html;
    std::string text;  // as html_to_text makes it readable
};

// request holds pointers into page and drops, and both live until the call returns. The output
// buffer is 1 MiB unless out_size says otherwise; tests shrink it to force a cut and raise it for
// large pages. The text buffer is sized by html_text_size with no base address.
Extraction Extract(const std::string &page, const char *title = nullptr, const char *select = nullptr,
                   std::vector<const char *> drops = {}, size_t out_size = 1 << 20)
{
    ArticleRequest request = {page.data(), page.size(), nullptr, title, select, drops.data(), drops.size()};
    std::vector<char> out(out_size);
    Extraction e;
    e.result = extract_article(request, out.data(), out.size());
    e.html = out.data();
    std::vector<char> text(html_text_size(e.html.c_str(), 0));
    html_to_text(e.html.c_str(), text.data(), text.size(), 1);
    e.text = text.data();
    return e;
}

// A paragraph of prose of some 300 characters, numbered.
std::string Prose(int n)
{
    // Clauses of about 80 characters are added until the paragraph reaches 300 characters. Tests
    // find a paragraph by the "Paragraph N " at its start.
    std::string p = "Paragraph " + std::to_string(n) + " tells, at some length and with care, ";
    while (p.size() < 300)
        p += "how the river rose, how the town kept its bridges, and what the people said, ";
    return p + "and ends here.";
}

// Wraps the body in a nav and a footer, and gives the page a title with a site suffix. Every test
// page therefore carries furniture that must not appear in an article.
std::string Page(const std::string &head, const std::string &body)
{
    return "<!DOCTYPE html><html><head><title>River Rises Over Town - Daily</title>" + head + "</head><body>" +
           "<nav><a href=/>Home</a> <a href=/news>News</a> <a href=/sport>Sport</a></nav>" + body +
           "<footer>Copyright, all rights reserved, contact, privacy, terms</footer></body></html>";
}

// Puts a link sidebar before the article and share buttons inside it at the end. The script after
// the article contains "Paragraph 99", so finding that text would show script content leaking into
// the output.
std::string Article(int paragraphs)
{
    std::string html = "<div class=sidebar><ul><li><a href=/a>Other story one</a><li><a href=/b>Other story two</a>"
                       "</ul></div><article><h1>River Rises Over Town</h1>";
    for (int i = 1; i <= paragraphs; ++i)
        html += "<p>" + Prose(i) + "</p>";
    return html + "<div class=share-buttons><a href=/s>Share</a> <a href=/t>Tweet</a></div></article>"
                  "<script>var tracker = 'Paragraph 99';</script>";
}

TEST(ArticleExtraction, ScoringFindsTheArticleAndLeavesTheRest)
{
    Extraction e = Extract(Page("", Article(5)), "River Rises Over Town");
    ASSERT_EQ(ArticleFound, e.result);
    for (int i = 1; i <= 5; ++i)
        EXPECT_NE(std::string::npos, e.text.find("Paragraph " + std::to_string(i))) << i;
    for (const char *furniture : {"Home", "Other story", "Share", "Copyright", "tracker", "Paragraph 99"})
        EXPECT_EQ(std::string::npos, e.text.find(furniture)) << furniture;
    // The title is the message's already: the article does not start with it.
    EXPECT_EQ(0u, e.text.find("Paragraph 1")) << e.text;
    EXPECT_EQ(0u, e.html.find("<p>Paragraph 1")) << e.html;
}

TEST(ArticleExtraction, StructuredDataFirstWhenItIsTheWholeArticle)
{
    // The articleBody has a JSON \n\n between two paragraphs and an &amp; entity. The tests expect
    // HTML that starts with <p>Paragraph 7 and text with a plain " & more.". The title passed
    // differs from the headline only in letter case.
    const std::string json =
        "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@graph\":[{\"@type\":\"WebPage\","
        "\"name\":\"Daily\"},{\"@type\":\"NewsArticle\",\"headline\":\"River Rises Over Town\",\"articleBody\":\"" +
        Prose(7) + "\\n\\n" + Prose(8) + " &amp; more.\"}]}</script>";
    Extraction e = Extract(Page(json, Article(2)), "River rises over town");
    ASSERT_EQ(ArticleFound, e.result);
    EXPECT_EQ(0u, e.html.find("<p>Paragraph 7")) << e.html;
    EXPECT_NE(std::string::npos, e.text.find("Paragraph 8 ")) << e.text;
    EXPECT_NE(std::string::npos, e.text.find(" & more.")) << e.text;
    EXPECT_EQ(std::string::npos, e.text.find("Paragraph 1 ")) << e.text;
    // Another article's data, and a teaser of this one, give way to scoring.
    Extraction other = Extract(Page(json, Article(2)), "Something Else Entirely Happened");
    EXPECT_NE(std::string::npos, other.text.find("Paragraph 1 ")) << other.text;
    EXPECT_EQ(std::string::npos, other.text.find("Paragraph 7 ")) << other.text;
    // The teaser's body is a single paragraph while the page's article has six, and the
    // expectation is that scoring wins: the text starts at paragraph 1.
    const std::string teaser = "<script type=application/ld+json>{\"headline\":\"River Rises Over Town\","
                               "\"articleBody\":\"" + Prose(7) + "\"}</script>";
    Extraction scored = Extract(Page(teaser, Article(6)), "River Rises Over Town");
    EXPECT_EQ(0u, scored.text.find("Paragraph 1 ")) << scored.text;
}

TEST(ArticleExtraction, SelectAndDropAsTheFeedSays)
{
    const std::string page =
        Page("", "<div id=main-text><p>" + Prose(1) + "</p><div class=ad>Buy now, buy today, buy here</div>"
                 "<p>" + Prose(2) + "</p></div><div class=entry-body><p>" + Prose(3) + "</p></div>" + Article(8));
    // One drop selector that cannot be parsed fails the whole call with ArticleBadSelector and
    // leaves the output empty, even though the other selectors are valid.
    Extraction e = Extract(page, nullptr, "#main-text, .entry-body", {".ad", "p:not-read"});
    EXPECT_EQ(ArticleBadSelector, e.result);
    EXPECT_EQ("", e.html);
    // The comma list takes both selected blocks in page order and removes .ad from them. Nothing
    // of Article(8) appears, because it lies outside the selection.
    e = Extract(page, nullptr, "#main-text, .entry-body", {".ad"});
    ASSERT_EQ(ArticleFound, e.result);
    EXPECT_EQ(0u, e.text.find("Paragraph 1 ")) << e.text;
    EXPECT_NE(std::string::npos, e.text.find("Paragraph 2 ")) << e.text;
    EXPECT_NE(std::string::npos, e.text.find("Paragraph 3 ")) << e.text;
    EXPECT_EQ(std::string::npos, e.text.find("Buy now")) << e.text;
    EXPECT_EQ(std::string::npos, e.text.find("Paragraph 4 ")) << e.text;
    // A selector that matches nothing (the site changed): scoring finds it.
    e = Extract(page, nullptr, "#gone", {});
    EXPECT_NE(std::string::npos, e.text.find("Paragraph 8 ")) << e.text;
}

TEST(ArticleExtraction, PagesWithoutAnArticle)
{
    const std::string login = Page("", "<div class=login><h1>Sign in</h1><form action=/login><label>E-mail</label>"
                                       "<input name=user><label>Password</label><input type=password name=pw>"
                                       "<button>Sign in</button></form><p>Forgot your password? "
                                       "<a href=/reset>Reset it</a>.</p></div>");
    const std::string cookies = Page("", "<div id=consent class=cookie-wall><p>We and our 143 partners use cookies "
                                         "to store and access information on your device, to personalise ads and "
                                         "content, and to measure them.</p><button>Accept all</button><button>"
                                         "Manage</button></div>");
    std::string index = "<div class=teasers>";
    for (int i = 0; i < 40; ++i)
        index += "<div class=teaser><h2><a href=/story" + std::to_string(i) + ">A story of the day, number " +
                 std::to_string(i) + ", in brief</a></h2></div>";
    index += "</div>";
    // Besides the login form, the cookie wall and the index of 40 link teasers, it covers an empty
    // page and a three-byte page. That page is built with an explicit length, so its two NUL bytes
    // are kept.
    for (const std::string &page : {login, cookies, Page("", index), std::string(), std::string("\0\0\xff", 3)}) {
        Extraction e = Extract(page);
        EXPECT_EQ(ArticleNone, e.result) << e.html;
        EXPECT_EQ("", e.html);
    }
}

TEST(ArticleExtraction, CutAfterTheLastWholeBlockThatFits)
{
    Extraction whole = Extract(Page("", Article(5)));
    ASSERT_EQ(ArticleFound, whole.result);
    // Exactly fits, then one byte short of it.
    EXPECT_EQ(ArticleFound, Extract(Page("", Article(5)), nullptr, nullptr, {}, whole.html.size() + 1).result);
    Extraction cut = Extract(Page("", Article(5)), nullptr, nullptr, {}, whole.html.size());
    ASSERT_EQ(ArticleCut, cut.result);
    EXPECT_EQ(whole.html.substr(0, cut.html.size()), cut.html);
    EXPECT_EQ('\n', cut.html.back());
    EXPECT_NE(std::string::npos, cut.text.find("Paragraph 4 "));
    EXPECT_EQ(std::string::npos, cut.text.find("Paragraph 5 "));
}

TEST(ArticleExtraction, HostilePagesEndQuickly)
{
    // deep nests 100,000 divs, flat opens 1,000,000 <i> tags, and wide puts 300,000 empty <b>
    // elements after the text. The test asks only that each ends within the time limit with no
    // article or an article.
    std::string deep, flat = "<body>";
    for (int i = 0; i < 100000; ++i)
        deep += "<div>";
    deep += "<p>" + Prose(1) + "</p>";
    for (int i = 0; i < 1000000; ++i)
        flat += "<i>";
    std::string wide = "<body><article>" + Prose(1);
    for (int i = 0; i < 300000; ++i)
        wide += "<b></b>";
    for (const std::string &page : {deep, flat, wide}) {
        auto start = std::chrono::steady_clock::now();
        Extraction e = Extract(page);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 20.0);  // sanitizers included; about a tenth of that in a release build
        EXPECT_TRUE(e.result == ArticleNone || e.result == ArticleFound);
    }
}

// The benchmark's measure: shingles of four words, precision and recall
// averaged per page. Words are runs of letters and digits of any script,
// as near Unicode's word characters as the pages need.
std::vector<std::string> Words(const std::string &text)
{
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length, and the mask 0xff >> (length + 1) keeps its
        // payload bits. For "é" (c3 a9): 0xc3 & 0x1f = 0x03, then (0x03 << 6) | (0xa9 & 0x3f) =
        // 0xe9. Continuation bytes are read only while they lie inside text.
        size_t length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        unsigned long code = c < 0x80 ? c : c & (0xff >> (length + 1));
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        // Outside ASCII, a character counts as a letter unless it falls in one of these ranges:
        // Latin-1 up to 0xbf, general punctuation 0x2000–0x206f, CJK symbols 0x3000–0x303f,
        // fullwidth 0xff00–0xff0f, or the signs × (0xd7) and ÷ (0xf7).
        bool letter = c < 0x80 ? (isalnum(c) || c == '_')
                               : !(code <= 0xbf || (code >= 0x2000 && code <= 0x206f) ||
                                   (code >= 0x3000 && code <= 0x303f) || (code >= 0xff00 && code <= 0xff0f) ||
                                   code == 0xd7 || code == 0xf7);
        if (letter)
            word.append(text, i, length);
        else if (!word.empty())
            words.push_back(word), word.clear();
        i += length;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

std::map<std::string, int> Shingles(const std::string &text)
{
    std::vector<std::string> words = Words(text);
    std::map<std::string, int> shingles;
    // Counts every window of four consecutive words, each word followed by a space; five words
    // give two shingles. A text of one to three words gives one shingle of all its words, and an
    // empty text gives none.
    for (size_t i = 0; i + 4 <= words.size() || (i == 0 && !words.empty()); ++i) {
        std::string shingle;
        for (size_t k = i; k < words.size() && k < i + 4; ++k)
            shingle += words[k] + ' ';
        ++shingles[shingle];
    }
    return shingles;
}

// Serves as the input reader for inflate_stream. It returns the number of bytes fread got, and 0
// at the end of the file.
int ReadFile(void *context, unsigned char *buffer, unsigned size)
{
    return int(fread(buffer, 1, size, static_cast<FILE *>(context)));
}

// Serves as the output sink for inflate_stream. It appends every chunk to the std::string in
// context and always returns 1.
int Append(void *context, const unsigned char *bytes, unsigned size)
{
    static_cast<std::string *>(context)->append(reinterpret_cast<const char *>(bytes), size);
    return 1;
}

TEST(ArticleExtraction, FloorOnTheArticleBenchmark)
{
    // The test is skipped, not failed, when the ground-truth file is missing. Each member name in
    // that file names a gzipped page under html/.
    const std::string pages = std::string(KIV_TEST_DATA_DIR) + "/../../../shared/article-pages";
    FILE *truth_file = fopen((pages + "/ground-truth.json").c_str(), "rb");
    if (!truth_file)
        GTEST_SKIP() << "no article benchmark pages in " << pages;
    std::string json;
    ReadFile(truth_file, nullptr, 0);
    char chunk[65536];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, truth_file)) > 0;)
        json.append(chunk, got);
    fclose(truth_file);
    rapidjson::Document truth;
    truth.Parse(json.c_str());
    ASSERT_TRUE(truth.IsObject());
    double precision = 0, recall = 0;
    int extracted = 0, counted = 0;
    for (auto m = truth.MemberBegin(); m != truth.MemberEnd(); ++m) {
        std::string page;
        FILE *file = fopen((pages + "/html/" + m->name.GetString() + ".html.gz").c_str(), "rb");
        ASSERT_NE(nullptr, file) << m->name.GetString();
        ASSERT_EQ(InflateDone, inflate_stream(InflateGzip, ReadFile, file, Append, &page));
        fclose(file);
        // Extraction gets an 8 MiB output here, so a long article is not cut. html_to_line then
        // flattens it to one line for the word count.
        Extraction e = Extract(page, nullptr, nullptr, {}, 8 << 20);
        std::vector<char> line(html_text_size(e.html.c_str(), 0));
        html_to_line(e.html.c_str(), line.data(), line.size(), 1);
        std::map<std::string, int> got = Shingles(line.data()), want = Shingles(m->value["articleBody"].GetString());
        double tp = 0, got_total = 0, want_total = 0;
        for (const auto &s : got) {
            got_total += s.second;
            auto w = want.find(s.first);
            // A shared shingle counts as many times as the smaller of its two counts, so repeats
            // in the output earn nothing beyond what the truth has.
            tp += w == want.end() ? 0 : std::min(s.second, w->second);
        }
        for (const auto &s : want)
            want_total += s.second;
        // Precision is averaged only over pages where something was extracted. Recall is averaged
        // over pages whose truth has words, and a page with nothing extracted adds 0 to it.
        if (got_total > 0)
            precision += tp / got_total, ++extracted;
        recall += want_total > 0 ? tp / want_total : 0;
        counted += want_total > 0;
    }
    ASSERT_GT(extracted, 0);
    precision /= extracted, recall /= counted;
    // The harmonic mean: precision 0.95 and recall 0.92 give 1.748 / 1.87 ≈ 0.935, which passes
    // the 0.93 floor.
    double f1 = 2 * precision * recall / (precision + recall);
    printf("article benchmark: %d pages, F1 %.3f, precision %.3f, recall %.3f\n", counted, f1, precision, recall);
    EXPECT_GE(f1, 0.93);
}

}  // namespace
