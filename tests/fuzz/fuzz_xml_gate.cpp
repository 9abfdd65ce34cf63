// The gate against TinyXML: for any text the gate accepts, the tree TinyXML parses from it is no
// deeper, has no element with more attributes and holds no more nodes than the gate counted, so
// that the bounds the gate checks hold for what is built. The tree is measured without recursion.

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "rvkXmlDocument.h"
#include "rvkXmlGate.h"

namespace {

rvk::XmlGateCounts measure(const TiXmlDocument& document)
{
    rvk::XmlGateCounts counts;
    std::vector<std::pair<const TiXmlNode*, size_t>> pending;
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) pending.push_back({node, 1});
    while (!pending.empty())
    {
        const TiXmlNode* node = pending.back().first;
        const size_t depth = pending.back().second;
        pending.pop_back();
        ++counts.nodes;
        if (const TiXmlElement* element = node->ToElement())
        {
            if (depth > counts.depth) counts.depth = depth;
            size_t attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++attributes;
            if (attributes > counts.attributes) counts.attributes = attributes;
            counts.nodes += attributes;
        }
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            pending.push_back({child, depth + 1});
    }
    return counts;
}

void check(const char* what, size_t tree, size_t gate)
{
    if (tree <= gate) return;
    std::fprintf(stderr, "TinyXML's tree has %zu %s, the gate counted %zu\n", tree, what, gate);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As the reader parses: white space kept, the text prepared, then gated.
    TiXmlBase::SetCondenseWhiteSpace(false);
    rvk::XmlPreparedText prepared;
    prepareXmlText(reinterpret_cast<const char*>(data), size, prepared);
    rvk::XmlGateCounts gate;
    if (!rvk::xmlGate(prepared.text.c_str(), prepared.size(), rvk::xmlCostBound(size), &gate).isEmpty()) return 0;
    TiXmlDocument document;
    document.Parse(prepared.text.c_str(), nullptr, prepared.utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    const rvk::XmlGateCounts tree = measure(document);
    check("levels", tree.depth, gate.depth);
    check("attributes on one element", tree.attributes, gate.attributes);
    check("nodes", tree.nodes, gate.nodes);
    return 0;
}
