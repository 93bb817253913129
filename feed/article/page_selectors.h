// A feed's CSS selectors (settings/css_selectors.h) matched against the
// elements of a page's tree.
#pragma once
#include "settings/css_selectors.h"

typedef struct _xmlNode xmlNode;

// 1 when element matches one of the selector's alternatives.
int selector_matches(const PageSelector &selector, const xmlNode *element);
