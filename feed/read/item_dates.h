// Item dates from the elements that feeds write beside dc:date and modified.
#pragma once
#include "native/platform.h"

#include <tinyxml.h>

// The date of an item without a usable dc:date (RSS) or modified (Atom),
// from pubDate, updated, published and their kin, normalised; out holds
// ItemDateSize bytes. utc, when given, receives the date in UTC.
int get_fallback_item_date(TiXmlHandle item, int feed_type, char *out, SYSTEMTIME *utc = nullptr);
// A date written as RFC 822 or RFC 3339 text, as the long timestamp text, in
// out (ItemDateSize bytes); 0 and the empty text when unreadable. utc, when
// given, receives the date in UTC.
int normalise_date(const char *text, char *out, SYSTEMTIME *utc = nullptr);
