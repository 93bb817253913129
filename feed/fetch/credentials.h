// A user name and password written into a feed's address, as other readers
// take them: https://user:password@host/path. They are sent to that host
// alone (http_retrieval.cpp), and every text KIV writes besides KIV.ini shows
// the address without the password.
#pragma once
#include <cstddef>

// The longest user name or password taken, and its NUL.
enum { CredentialSize = 256 };

// The user and password of url, their %XX escapes decoded, each in
// CredentialSize bytes (password empty when the address gives none); 1 when
// the address names a user, else 0 and both empty. A name or password that
// does not fit, or decodes to a control character, is none: 0.
int address_credentials(const char *url, char *user, char *password);

enum PasswordShown {
    PasswordMasked,     // user:***@host: what the log, notice and record show
    CredentialsLeftOut, // host alone: a base for the feed's relative links
};
// url without its password, written into out (size bytes, cut there); an
// address without one is copied as it is. The length written.
size_t hide_password(const char *url, char *out, size_t size, int shown);
