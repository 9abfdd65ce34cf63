// The SDK's reading of XML against expat's own: wherever expat, given the text as it stands,
// reads a document within the bounds, the SDK reads the same one. Same elements in the same
// nesting, the same attributes in the same order, the same texts; the differences the SDK
// documents are applied to expat's side first (a blank text beside child elements, or around
// CDATA sections, is layout; an element's texts come ahead of its child elements; a root
// without a namespace gets the default one; carriage returns are compared as line feeds, which
// the SDK keeps as stored). Nothing is walked by recursion.

#include <expat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rvkArray.h"
#include "rvkXmlDocument.h"

namespace {

struct Node
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::string> texts;
    std::vector<size_t> children;  // indices into the tree
};

// expat's reading, joined into texts as the documentation says.
struct Expat
{
    std::vector<Node> tree;
    std::vector<size_t> open;
    std::vector<bool> hasChildren;
    std::string text;
    std::string cdata;
    bool inCdata = false;
    bool sawCdata = false;
    bool outside = false;
    bool outOfBounds = false;

    static bool blank(const std::string& s)
    {
        return s.find_first_not_of(" \t\r\n") == std::string::npos;
    }

    void endText(bool atEnd)
    {
        const std::string& t = sawCdata && !outside ? cdata : text;
        if (!text.empty() && !open.empty() && (!blank(t) || (atEnd && !hasChildren.back()))) tree[open.back()].texts.push_back(t);
        text.clear();
        cdata.clear();
        sawCdata = outside = false;
    }

    static void start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Expat& e = *static_cast<Expat*>(data);
        e.endText(false);
        Node node;
        node.name = name;
        for (; attributes[0]; attributes += 2) node.attributes.push_back({attributes[0], attributes[1]});
        if (node.attributes.size() > rvk::XML_MAX_ATTRIBUTES || e.open.size() >= rvk::XML_MAX_DEPTH) e.outOfBounds = true;
        e.tree.push_back(node);
        if (!e.open.empty())
        {
            e.tree[e.open.back()].children.push_back(e.tree.size() - 1);
            e.hasChildren.back() = true;
        }
        e.open.push_back(e.tree.size() - 1);
        e.hasChildren.push_back(false);
    }

    static void end(void* data, const XML_Char*)
    {
        Expat& e = *static_cast<Expat*>(data);
        e.endText(true);
        e.open.pop_back();
        e.hasChildren.pop_back();
    }

    static void characters(void* data, const XML_Char* s, int length)
    {
        Expat& e = *static_cast<Expat*>(data);
        e.text.append(s, static_cast<size_t>(length));
        if (e.inCdata) e.cdata.append(s, static_cast<size_t>(length));
        else if (!blank(std::string(s, static_cast<size_t>(length)))) e.outside = true;
    }

    static void cdataStart(void* data)
    {
        static_cast<Expat*>(data)->inCdata = true;
        static_cast<Expat*>(data)->sawCdata = true;
    }
    static void cdataEnd(void* data) { static_cast<Expat*>(data)->inCdata = false; }
    static void doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Expat*>(data)->outOfBounds = true;
    }

    bool read(const char* bytes, size_t size)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (!parser) return false;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &start, &end);
        XML_SetCharacterDataHandler(parser, &characters);
        XML_SetCdataSectionHandler(parser, &cdataStart, &cdataEnd);
        XML_SetStartDoctypeDeclHandler(parser, &doctype);
        const bool read = XML_Parse(parser, bytes, static_cast<int>(size), XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree(parser);
        return read;
    }
};

std::string lineFeeds(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\r') out += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    }
    return out;
}

void differ(const char* what, const std::string& name)
{
    std::fprintf(stderr, "the SDK and expat read %s of <%s> differently\n", what, name.c_str());
    std::abort();
}

void compare(const Expat& expat, const rvk::XmlElement* root)
{
    std::vector<std::pair<size_t, const rvk::XmlElement*>> pending{{0, root}};
    while (!pending.empty())
    {
        const Node& node = expat.tree[pending.back().first];
        const rvk::XmlElement* element = pending.back().second;
        const bool isRoot = element == root;
        pending.pop_back();
        // Names and attributes are handed out a stored byte a character.
        if (element->name() != rvk::String(node.name)) differ("the name", node.name);

        std::vector<rvk::String> names;
        std::vector<rvk::String> values;
        element->getAttributes(names, values);
        std::vector<std::pair<std::string, std::string>> expected = node.attributes;
        const bool ownNamespace = std::any_of(expected.begin(), expected.end(), [](const auto& a) { return a.first == "xmlns"; });
        if (isRoot && !ownNamespace) expected.insert(expected.begin(), {"xmlns", rvk::XML_DEFAULT_NAMESPACE});
        if (isRoot && ownNamespace)
        {
            // The default's place, first, is taken by the document's own.
            auto own = std::find_if(expected.begin(), expected.end(), [](const auto& a) { return a.first == "xmlns"; });
            std::rotate(expected.begin(), own, own + 1);
        }
        if (names.size() != expected.size()) differ("the attribute count", node.name);
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (names[i] != rvk::String(expected[i].first)) differ("an attribute name", node.name);
            if (values[i] != rvk::String(expected[i].second)) differ("an attribute value", node.name);
        }

        const std::string firstText = node.texts.empty() ? std::string() : node.texts.front();
        if (lineFeeds(element->valueText().toStandardUtf8()) != lineFeeds(rvk::String::fromUtf8(firstText.c_str()).toStandardUtf8()))
            differ("the text", node.name);

        size_t child = 0;
        for (const rvk::XmlElement* c = element->firstChildElement(); c; c = c->nextSiblingElement(), ++child)
        {
            if (child >= node.children.size()) differ("the children", node.name);
            pending.push_back({node.children[child], c});
        }
        if (child != node.children.size()) differ("the children", node.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as they stand.
    if (size == 0) return 0;
    rvk::Array<unsigned char> buffer;
    buffer.assign(data, size);
    // A stored text ends at its first zero byte, unless it is UTF-16.
    const char* bytes = reinterpret_cast<const char*>(buffer.ptr());
    size_t length = buffer.size();
    const unsigned char* u = buffer.ptr();
    const bool utf16 = length >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF) ||
                                       (u[0] == '<' && u[1] == 0) || (u[0] == 0 && u[1] == '<'));
    if (!utf16) length = std::find(bytes, bytes + length, '\0') - bytes;
    if (length == 0) return 0;
    rvk::ref<rvk::XmlDocument> document = rvk::XmlDocument::create();
    document->clear();
    const bool sdkRead = document->parseBuffer(buffer);

    Expat expat;
    if (!expat.read(bytes, length) || expat.outOfBounds || expat.tree.empty()) return 0;
    if (!sdkRead)
    {
        std::fprintf(stderr, "expat reads the text, the SDK refuses it: %s\n",
                     rvk::XmlDocument::refusal(buffer).toStandardUtf8().c_str());
        std::abort();
    }
    compare(expat, document->rootElement(""));
    return 0;
}
