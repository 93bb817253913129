// What KIV reads from a feed's address and a server's answer beyond the
// body: the credentials in the address and how the address is shown without
// the password, the body's coding, and the pause a server asks for.
#include "feed/fetch/content_coding.h"
#include "feed/fetch/credentials.h"
#include "feed/fetch/download_outcome.h"
#include "feed/fetch/retry_after.h"
#include "feed_test_support.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Shown(const char *url, int shown, size_t size = 2100)
{
    char out[2100 + 8];
    memset(out, 'z', sizeof out);
    size_t length = hide_password(url, out, size, shown);
    EXPECT_EQ(std::string(8, 'z'), std::string(out + 2100, 8));
    EXPECT_EQ(length, strlen(out));
    return out;
}

TEST(Credentials, TakenFromTheAddressAndNeverShown)
{
    struct Case {
        const char *url;
        int found;
        const char *user, *password, *masked, *left_out;
    } cases[] = {
        {"https://ann:s3cret@example.com/feed.xml", 1, "ann", "s3cret", "https://ann:***@example.com/feed.xml",
         "https://example.com/feed.xml"},
        // Escapes decoded; an unescaped '@' or ':' in the password stays in it.
        {"http://a%40b.c:p%3Aw%25d@host:8080/f?x=@y", 1, "a@b.c", "p:w%d", "http://a%40b.c:***@host:8080/f?x=@y",
         "http://host:8080/f?x=@y"},
        {"http://ann:p@ss:w@host/", 1, "ann", "p@ss:w", "http://ann:***@host/", "http://host/"},
        {"http://ann@host/f", 1, "ann", "", "http://ann@host/f", "http://host/f"},
        {"http://ann:@host/f", 1, "ann", "", "http://ann:***@host/f", "http://host/f"},
        // No user information: an '@' in the path, query or fragment is none.
        {"http://host/feed@2x.xml", 0, "", "", "http://host/feed@2x.xml", "http://host/feed@2x.xml"},
        {"http://host?a@b", 0, "", "", "http://host?a@b", "http://host?a@b"},
        {"http://host#a:b@c", 0, "", "", "http://host#a:b@c", "http://host#a:b@c"},
        {"mailto:ann@example.com", 0, "", "", "mailto:ann@example.com", "mailto:ann@example.com"},
        {"http://:pw@host/", 0, "", "", "http://:***@host/", "http://host/"},
        {"http://ann:a%0Ab@host/", 0, "", "", "http://ann:***@host/", "http://host/"},
        {"", 0, "", "", "", ""},
    };
    for (const Case &c : cases) {
        char user[CredentialSize], password[CredentialSize];
        EXPECT_EQ(c.found, address_credentials(c.url, user, password)) << c.url;
        EXPECT_STREQ(c.user, user) << c.url;
        EXPECT_STREQ(c.password, password) << c.url;
        EXPECT_EQ(c.masked, Shown(c.url, PasswordMasked)) << c.url;
        EXPECT_EQ(c.left_out, Shown(c.url, CredentialsLeftOut)) << c.url;
    }
    // At the bounds: the longest name taken, one byte more none; a cut
    // address never shows the password's start.
    const std::string longest(CredentialSize - 1, 'u'), too_long(CredentialSize, 'u');
    char user[CredentialSize], password[CredentialSize];
    EXPECT_EQ(1, address_credentials(("http://" + longest + ":" + longest + "@h/").c_str(), user, password));
    EXPECT_EQ(longest, user);
    EXPECT_EQ(longest, password);
    EXPECT_EQ(0, address_credentials(("http://u:" + too_long + "@h/").c_str(), user, password));
    EXPECT_STREQ("", user);
    EXPECT_EQ("https://ann:", Shown("https://ann:s3cret@example.com/", PasswordMasked, 13));
    EXPECT_EQ("https://ann:***@", Shown("https://ann:s3cret@example.com/", PasswordMasked, 17));
    EXPECT_EQ("", Shown("https://ann:s3cret@example.com/", PasswordMasked, 1));
}

TEST(ContentCoding, OnlyWhatWasAskedForIsRead)
{
    struct Case {
        const char *header;
        int coding;
    } cases[] = {
        {nullptr, CodingIdentity}, {"", CodingIdentity},         {"identity", CodingIdentity},
        {" gzip ", CodingGzip},    {"GZip", CodingGzip},          {"deflate", CodingDeflate},
        {"br", CodingUnreadable},  {"compress", CodingUnreadable}, {"x-gzip", CodingUnreadable},
        {"gzip, gzip", CodingUnreadable}, {"gzip, br", CodingUnreadable}, {"gzi", CodingUnreadable},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.coding, content_coding(c.header)) << (c.header ? c.header : "(null)");
}

TEST(RetryAfter, SecondsOrADateBoundedToADay)
{
    const SYSTEMTIME now = Utc(2026, 12, 10, 23, 59, 30);
    struct Case {
        const char *text;
        long seconds;
    } cases[] = {
        {"120", 120},
        {" 7 ", 7},
        {"0", 0},
        {"86400", 86400},
        {"86401", 86400},
        {"99999999999999999999999999", 86400},
        {"Fri, 11 Dec 2026 00:00:00 GMT", 30},            // across midnight
        {"Thu, 10 Dec 2026 23:59:30 GMT", 0},             // now
        {"Thu, 10 Dec 2026 22:00:00 GMT", 0},             // past
        {"Thursday, 17-Dec-26 00:00:00 GMT", 86400},      // a week: a day
        {"Fri Dec 11 00:01:00 2026", 90},
        {"-5", 0},
        {"1.5", 0},
        {"12 seconds", 0},
        {"tomorrow", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.seconds, retry_after_seconds(c.text, now)) << (c.text ? c.text : "(null)");
}

}  // namespace
