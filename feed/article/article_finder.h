// The article of a page found by scoring its blocks of text: paragraphs
// score by their length and commas, and hand their score to the elements
// around them; the element with the most, less its share of link text, is
// the article, with those of its neighbours that belong to it.
#pragma once
#include <vector>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

// The rules the finder may relax when too little is found: leaving out the
// elements whose class or id says they are not the article, weighing class
// and id words, and cleaning the found article of link lists and forms.
enum FinderRules {
    RuleStripUnlikely = 1,
    RuleWeighClasses = 2,
    RuleCleanConditionally = 4,
    RulesAll = 7,
};

// The elements of tree that hold the article, in document order; empty when
// nothing scored. The tree is changed: what is not the article may be
// removed from it. title (null: none) is the item's, whose heading at the
// article's start is removed.
std::vector<xmlNode *> find_article(xmlDoc *tree, int rules, const char *title);

// Removes what no article holds from the tree below root: scripts, styles,
// forms' controls, navigation, asides, footers, hidden elements, comments.
void remove_page_furniture(xmlNode *root);
