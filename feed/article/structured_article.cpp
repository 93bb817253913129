// JSON-LD may nest its objects (an @graph, a mainEntity, arrays of them):
// the values are walked with a stack of their own, never by recursion, and
// RapidJSON parses iteratively, so that nesting costs no stack.
#include "structured_article.h"

#include "article_nodes.h"

#include <libxml/tree.h>
#include <rapidjson/document.h>

#include <cstring>
#include <vector>

namespace {

const char *string_member(const rapidjson::Value &object, const char *name)
{
    rapidjson::Value::ConstMemberIterator member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsString() ? member->value.GetString() : nullptr;
}

// Walks the parsed JSON depth-first with pending as the stack. An object is accepted or searched
// further; arrays and their members are pushed; strings, numbers and other scalars are dropped. A
// text that fails to parse yields false at once.
bool body_in(const char *json, const char *title, std::string *body)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(json);
    if (document.HasParseError())
        return false;
    std::vector<const rapidjson::Value *> pending = {&document};
    while (!pending.empty()) {
        const rapidjson::Value *value = pending.back();
        pending.pop_back();
        if (value->IsArray()) {
            // The elements are pushed last to first, so element 0 pops first and an array's items
            // are tried in their own order.
            for (rapidjson::SizeType i = value->Size(); i-- > 0;)
                pending.push_back(&(*value)[i]);
            continue;
        }
        if (!value->IsObject())
            continue;
        const char *text = string_member(*value, "articleBody");
        const char *headline = string_member(*value, "headline");
        // A headline that is missing or is not a string falls back to name, which may also be
        // null.
        if (!headline)
            headline = string_member(*value, "name");
        // An empty articleBody never counts. A null or empty title accepts the first non-empty
        // body the walk reaches.
        if (text && *text && (!title || !*title || same_title(headline, title))) {
            body->assign(text);
            return true;
        }
        // Members are pushed in order, so an object's later nested members are searched before its
        // earlier ones, unlike array items.
        for (rapidjson::Value::ConstMemberIterator m = value->MemberBegin(); m != value->MemberEnd(); ++m)
            if (m->value.IsObject() || m->value.IsArray())
                pending.push_back(&m->value);
    }
    return false;
}

}  // namespace

bool structured_article_body(const xmlDoc *tree, const char *title, std::string *body)
{
    const xmlNode *root = xmlDocGetRootElement(const_cast<xmlDoc *>(tree));
    for (const xmlNode *n = root; n; n = next_in(n, root)) {
        const char *type = node_attribute(n, "type");
        // The type must be exactly "application/ld+json": strcmp is case-sensitive, so any other
        // case or an added parameter passes the script over.
        if (!is_named(n, "script") || !type || strcmp(type, "application/ld+json") != 0)
            continue;
        std::string json;
        // The script's text may sit in several child nodes, so all of their contents are joined
        // before parsing.
        for (const xmlNode *c = n->children; c; c = c->next)
            if (c->content)
                json += reinterpret_cast<const char *>(c->content);
        // The first script that yields a body wins; one that fails to parse or has no match lets
        // the search go on.
        if (body_in(json.c_str(), title, body))
            return true;
    }
    return false;
}
