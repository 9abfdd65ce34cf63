#include "rvkXmlGate.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <string>

#include <expat.h>

#include "rvkXmlDocument.h"

namespace rvk {

size_t xmlCostBound(size_t storedBytes)
{
    if (storedBytes > (SIZE_MAX - XML_COST_FLOOR) / XML_COST_PER_STORED_BYTE) return SIZE_MAX;
    return XML_COST_FLOOR + XML_COST_PER_STORED_BYTE * storedBytes;
}

namespace {

// TinyXML steps over a UTF-8 sequence as a whole, as far as its lead byte says, even when the
// text ends inside it; then it reads and parses whatever follows the end. So it is only given a
// copy that ends at the first zero byte and carries as many zero bytes after it as the longest
// sequence has.
const size_t LONGEST_UTF8_SEQUENCE = 4;

// XML is UTF-8 unless its declaration names another encoding.
bool declaresOtherEncoding(const std::string& text)
{
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (text.compare(start, 5, "<?xml") != 0) return false;
    const size_t end = text.find("?>", start);
    const size_t key = text.find("encoding", start);
    if (key == std::string::npos || (end != std::string::npos && key > end)) return false;
    size_t quote = text.find_first_of("\"'", key);
    if (quote == std::string::npos || (end != std::string::npos && quote > end)) return false;
    const size_t close = text.find(text[quote], quote + 1);
    if (close == std::string::npos) return false;
    std::string name = text.substr(quote + 1, close - quote - 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name != "utf-8" && name != "utf8";
}

// The character reference at text[0] ("&#"): where it ends, past its ';', with the code point it
// names in value (anything above U+10FFFF as 0x110000); 0 when it is not one. upperX: whether
// "&#X" starts a hexadecimal one.
size_t parseReference(const char* text, size_t size, bool upperX, std::uint32_t& value)
{
    size_t i = 2;
    const bool hex = i < size && (text[i] == 'x' || (upperX && text[i] == 'X'));
    if (hex) ++i;
    const size_t digitsFrom = i;
    value = 0;
    for (; i < size; ++i)
    {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), 0x110000);
    }
    if (i == digitsFrom || i >= size || text[i] != ';') return 0;
    return i + 1;
}

// A character reference to a code point no text can hold (0, or above U+10FFFF) would cut the
// text or vanish in the parser: it reads as U+FFFD instead, counted with the repairs.
size_t replaceUnusableReferences(std::string& text)
{
    static const char REPLACEMENT[] = "&#xFFFD;";
    size_t count = 0;
    size_t at = text.find("&#");
    while (at != std::string::npos)
    {
        std::uint32_t value = 0;
        const size_t length = parseReference(text.data() + at, text.size() - at, true, value);
        if (length && (value == 0 || value > 0x10FFFF))
        {
            text.replace(at, length, REPLACEMENT);
            ++count;
            at = text.find("&#", at + sizeof(REPLACEMENT) - 1);
        }
        else
        {
            at = text.find("&#", at + 2);
        }
    }
    return count;
}

}  // namespace

size_t XmlPreparedText::size() const
{
    return text.size() - LONGEST_UTF8_SEQUENCE;
}

void prepareXmlText(const char* bytes, size_t size, XmlPreparedText& prepared)
{
    if (const void* zero = std::memchr(bytes, '\0', size))
    {
        size = static_cast<size_t>(static_cast<const char*>(zero) - bytes);
    }
    std::string& text = prepared.text;
    text.reserve(size + LONGEST_UTF8_SEQUENCE);
    text.assign(bytes, size);
    prepared.replaced += String::repairUtf8(text);
    prepared.replaced += replaceUnusableReferences(text);
    prepared.utf8 = !declaresOtherEncoding(text);
    text.append(LONGEST_UTF8_SEQUENCE, '\0');
}

namespace {

// The characters of XML 1.0.
bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Where the character reference at text[0] ("&#") ends, past its ';', when it is one well-formed
// reference to a character XML forbids; 0 otherwise.
size_t forbiddenReference(const char* text, size_t size)
{
    std::uint32_t value = 0;
    const size_t length = parseReference(text, size, false, value);
    return length && !isXmlChar(value) ? length : 0;
}

class Gate
{
public:
    Gate(size_t size, size_t costBound, XmlElementSink* sink) : m_bytes(size), m_costBound(costBound), m_sink(sink)
    {
        // The text is UTF-8 whatever its declaration names: the reader repaired it as such.
        m_parser = XML_ParserCreate("UTF-8");
        if (!m_parser) return;
        XML_SetUserData(m_parser, this);
        XML_SetXmlDeclHandler(m_parser, &Gate::onDeclaration);
        XML_SetElementHandler(m_parser, &Gate::onStart, &Gate::onEnd);
        XML_SetCharacterDataHandler(m_parser, &Gate::onText);
        XML_SetCommentHandler(m_parser, &Gate::onComment);
        XML_SetProcessingInstructionHandler(m_parser, &Gate::onInstruction);
        XML_SetCdataSectionHandler(m_parser, &Gate::onCdataStart, &Gate::onCdataEnd);
        XML_SetStartDoctypeDeclHandler(m_parser, &Gate::onDoctype);
        XML_SetEntityDeclHandler(m_parser, &Gate::onEntity);
    }
    ~Gate()
    {
        if (m_parser) XML_ParserFree(m_parser);
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    String run(const char* text, size_t size)
    {
        if (!m_parser) return String("could not be read: out of memory");
        if (!charge(0)) return m_why;
        // Forbidden references go to expat as an allowed one, so it tokenises the rest as
        // TinyXML will.
        static const char ALLOWED[] = "&#65;";
        size_t from = 0;
        for (const char* at = find(text, from, size); at; at = find(text, from, size))
        {
            const size_t start = static_cast<size_t>(at - text);
            const size_t length = forbiddenReference(at, size - start);
            if (length == 0)
            {
                if (!feed(text + from, start + 2 - from, false)) return why();
                from = start + 2;
                continue;
            }
            if (!feed(text + from, start - from, false) || !feed(ALLOWED, sizeof(ALLOWED) - 1, false)) return why();
            from = start + length;
        }
        if (!feed(text + from, size - from, true)) return why();
        return String();
    }

    XmlGateCounts m_counts;

private:
    static const char* find(const char* text, size_t from, size_t size)
    {
        for (const char* at = static_cast<const char*>(std::memchr(text + from, '&', size - from)); at;
             at = static_cast<const char*>(std::memchr(at + 1, '&', size - static_cast<size_t>(at + 1 - text))))
        {
            if (static_cast<size_t>(at + 1 - text) < size && at[1] == '#') return at;
        }
        return nullptr;
    }

    bool feed(const char* bytes, size_t size, bool last)
    {
        // expat takes an int count: large texts go in pieces.
        const size_t PIECE = size_t(1) << 24;
        do
        {
            const size_t piece = std::min(size, PIECE);
            const bool final = last && piece == size;
            if (XML_Parse(m_parser, bytes, static_cast<int>(piece), final) != XML_STATUS_OK) return false;
            bytes += piece;
            size -= piece;
        } while (size > 0);
        return true;
    }

    String why() const
    {
        if (m_stopped) return String();
        if (!m_why.isEmpty()) return m_why;
        return String::compose("cannot be parsed: %1 at line %2, column %3",
                               {String(XML_ErrorString(XML_GetErrorCode(m_parser))),
                                String::number(static_cast<unsigned long long>(XML_GetCurrentLineNumber(m_parser))),
                                String::number(static_cast<unsigned long long>(XML_GetCurrentColumnNumber(m_parser)) + 1)});
    }

    void refuse(const String& why)
    {
        if (m_why.isEmpty() && !m_stopped) m_why = why;
        XML_StopParser(m_parser, XML_FALSE);
    }

    // Every byte of the text costs one, every node XML_NODE_COST.
    bool charge(size_t nodes)
    {
        m_counts.nodes += nodes;
        const size_t nodeCost = m_counts.nodes > (SIZE_MAX - m_bytes) / XML_NODE_COST ? SIZE_MAX : m_counts.nodes * XML_NODE_COST;
        if (m_bytes + nodeCost <= m_costBound && nodeCost <= SIZE_MAX - m_bytes) return true;
        refuse(String::compose("costs more to read than its stored size allows (%1 bytes of text, %2 nodes so far; "
                               "at most %3 units, a byte of text being one and a node %4)",
                               {String::number(static_cast<unsigned long long>(m_bytes)),
                                String::number(static_cast<unsigned long long>(m_counts.nodes)),
                                String::number(static_cast<unsigned long long>(m_costBound)),
                                String::number(static_cast<unsigned long long>(XML_NODE_COST))}));
        return false;
    }

    void markup(size_t nodes)
    {
        m_inText = false;
        charge(nodes);
    }

    static Gate& of(void* data) { return *static_cast<Gate*>(data); }

    static void onDeclaration(void* data, const XML_Char*, const XML_Char*, int) { of(data).markup(1); }

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Gate& gate = of(data);
        size_t count = 0;
        while (attributes[2 * count]) ++count;
        if (++gate.m_depth > XML_MAX_DEPTH)
            return gate.refuse(String::compose("nests elements deeper than %1 levels", {String::number(static_cast<unsigned long long>(XML_MAX_DEPTH))}));
        if (count > XML_MAX_ATTRIBUTES)
            return gate.refuse(String::compose("gives an element more than %1 attributes", {String::number(static_cast<unsigned long long>(XML_MAX_ATTRIBUTES))}));
        gate.m_counts.depth = std::max(gate.m_counts.depth, gate.m_depth);
        gate.m_counts.attributes = std::max(gate.m_counts.attributes, count);
        gate.markup(1 + count);
        if (gate.m_why.isEmpty() && gate.m_sink)
        {
            String why;
            if (!gate.m_sink->element(gate.m_depth, name, attributes, why))
            {
                if (why.isEmpty()) gate.m_stopped = true;
                gate.refuse(why);
            }
        }
    }

    static void onEnd(void* data, const XML_Char*)
    {
        Gate& gate = of(data);
        --gate.m_depth;
        gate.m_inText = false;
    }

    static void onText(void* data, const XML_Char*, int)
    {
        Gate& gate = of(data);
        if (gate.m_inText || gate.m_inCdata) return;
        gate.m_inText = true;
        gate.charge(1);
    }

    static void onComment(void* data, const XML_Char*) { of(data).markup(1); }
    // TinyXML ends a processing instruction at its first '>', and takes one whose target starts
    // with "xml" for a declaration, whose quoted values may run past its end.
    static void onInstruction(void* data, const XML_Char* target, const XML_Char* text)
    {
        Gate& gate = of(data);
        if (std::strchr(text, '>') || (std::tolower(static_cast<unsigned char>(target[0])) == 'x' &&
                                       std::tolower(static_cast<unsigned char>(target[1])) == 'm' &&
                                       std::tolower(static_cast<unsigned char>(target[2])) == 'l'))
            return gate.refuse(String("has a processing instruction TinyXML would read differently"));
        gate.markup(1);
    }

    static void onCdataStart(void* data)
    {
        Gate& gate = of(data);
        gate.markup(1);
        gate.m_inCdata = true;
    }

    static void onCdataEnd(void* data)
    {
        Gate& gate = of(data);
        gate.m_inCdata = false;
        gate.m_inText = false;
    }

    // No file of the system has a document type; its entities are what makes XML expand.
    static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of(data).refuse(String("has a document type declaration"));
    }

    static void onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                         const XML_Char*, const XML_Char*)
    {
        of(data).refuse(String("declares an entity"));
    }

    XML_Parser m_parser = nullptr;
    const size_t m_bytes;
    const size_t m_costBound;
    XmlElementSink* const m_sink;
    size_t m_depth = 0;
    bool m_inText = false;
    bool m_inCdata = false;
    bool m_stopped = false;  // by the sink, which has what it needs
    String m_why;
};

}  // namespace

String xmlGate(const char* text, size_t size, size_t costBound, XmlGateCounts* counts, XmlElementSink* sink)
{
    Gate gate(size, costBound, sink);
    const String why = gate.run(text, size);
    if (counts) *counts = gate.m_counts;
    return why;
}

}  // namespace rvk
