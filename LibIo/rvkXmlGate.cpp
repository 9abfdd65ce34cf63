#include "rvkXmlGate.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <string>
#include <vector>

#include <expat.h>

#include "rvkXmlDocument.h"

namespace rvk {

size_t xmlCost(size_t textBytes, size_t nodes)
{
    if (textBytes > SIZE_MAX / 2 / XML_TEXT_COST || nodes > SIZE_MAX / 2 / XML_NODE_COST) return SIZE_MAX;
    return XML_TEXT_COST * textBytes + XML_NODE_COST * nodes;
}

size_t xmlCostBound(size_t storedBytes)
{
    if (storedBytes > (SIZE_MAX - XML_COST_FLOOR) / XML_COST_PER_STORED_BYTE) return SIZE_MAX;
    return XML_COST_FLOOR + XML_COST_PER_STORED_BYTE * storedBytes;
}

namespace {

// The characters of XML 1.0.
bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), isXmlSpace);
}

// UTF-16 by its byte order mark or its first character, as XML tells encodings apart; such a
// text holds zero bytes of its own.
bool isUtf16(const char* bytes, size_t size)
{
    if (size < 2) return false;
    const unsigned char a = static_cast<unsigned char>(bytes[0]);
    const unsigned char b = static_cast<unsigned char>(bytes[1]);
    return (a == 0xFE && b == 0xFF) || (a == 0xFF && b == 0xFE) || (a == '<' && b == 0) || (a == 0 && b == '<');
}

void onDeclaredEncoding(void* data, const XML_Char*, const XML_Char* encoding, int)
{
    if (encoding) *static_cast<std::string*>(data) = encoding;
}

// Whether the text is read as UTF-8: it is unless its declaration, as expat reads it, names
// another encoding.
bool readAsUtf8(const char* bytes, size_t size)
{
    const size_t start = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    if (size - start < 5 || std::memcmp(bytes + start, "<?xml", 5) != 0) return true;
    // The declaration holds no '>' of its own.
    const void* end = std::memchr(bytes + start, '>', size - start);
    if (!end) return true;
    std::string encoding;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return true;
    XML_SetUserData(parser, &encoding);
    XML_SetXmlDeclHandler(parser, &onDeclaredEncoding);
    XML_Parse(parser, bytes, static_cast<int>(static_cast<const char*>(end) - bytes + 1), XML_FALSE);
    XML_ParserFree(parser);
    for (char& c : encoding) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return encoding.empty() || encoding == "UTF-8";
}

// The character reference at text[0] ("&#"): where it ends, past its ';', with the code point it
// names in value (anything above U+10FFFF as 0x110000); 0 when it is not one.
size_t parseReference(const char* text, size_t size, std::uint32_t& value)
{
    size_t i = 2;
    const bool hex = i < size && text[i] == 'x';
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

// A reference expat refuses but files hold, where it stands in the text expat reads, and what
// it reads as: the character it names, or U+FFFD for one no text can hold (0, beyond U+10FFFF).
struct Substitute
{
    size_t at;
    std::uint32_t value;
};

void appendUtf8(std::string& out, std::uint32_t c)
{
    // A surrogate is written in three bytes of its own, as the framework's strings read it.
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Where the markup that starts at text[i] ('<') and holds no reference ends: past a comment,
// a CDATA section or an instruction; i + 1 for any other markup.
size_t skipLiteralMarkup(const char* text, size_t size, size_t i)
{
    struct Literal
    {
        const char* open;
        const char* close;
    };
    static const Literal LITERALS[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (const Literal& literal : LITERALS)
    {
        const size_t openLength = std::strlen(literal.open);
        if (size - i < openLength || std::memcmp(text + i, literal.open, openLength) != 0) continue;
        const void* close = memmem(text + i + openLength, size - i - openLength, literal.close, std::strlen(literal.close));
        if (!close) return size;
        return static_cast<size_t>(static_cast<const char*>(close) - text) + std::strlen(literal.close);
    }
    return i + 1;
}

size_t saturatedSum(size_t a, size_t b)
{
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

size_t saturatedProduct(size_t a, size_t b)
{
    return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

// What a read has taken, in units (bytes, about), against its bound: charged where the memory
// is taken. What the read keeps counts from when it is kept; what expat allocates, while expat
// holds it. The cost of a read is the most the two held at once.
struct Account
{
    explicit Account(size_t bound) : bound(bound) {}
    size_t total() const { return peak; }
    bool fits(size_t more) const { return saturatedSum(saturatedSum(kept, expatLive), more) <= bound; }
    bool keep(size_t units)
    {
        if (!fits(units))
        {
            over = true;
            return false;
        }
        kept += units;
        held();
        return true;
    }
    void held() { peak = std::max(peak, kept + expatLive); }

    const size_t bound;
    size_t kept = 0;
    size_t expatLive = 0;
    size_t peak = 0;
    bool over = false;
};

// expat's own memory, taken through the read's account: a block it asks for beyond the bound is
// refused (expat then stops, out of memory) and the read is refused as too costly. A read runs
// on one thread, start to end.
thread_local Account* t_expatAccount = nullptr;

struct ExpatBlock
{
    alignas(std::max_align_t) size_t size;
};

void* expatTake(void* old, size_t size)
{
    ExpatBlock* block = old ? static_cast<ExpatBlock*>(old) - 1 : nullptr;
    const size_t before = block ? block->size : 0;
    Account* account = t_expatAccount;
    if (account && size > before)
    {
        if (!account->fits(size - before) || size > SIZE_MAX - sizeof(ExpatBlock))
        {
            account->over = true;
            return nullptr;
        }
    }
    void* taken = std::realloc(block, sizeof(ExpatBlock) + size);
    if (!taken) return nullptr;
    block = static_cast<ExpatBlock*>(taken);
    block->size = size;
    if (account)
    {
        account->expatLive = account->expatLive - before + size;
        account->held();
    }
    return block + 1;
}

void* expatMalloc(size_t size)
{
    return expatTake(nullptr, size);
}

void* expatRealloc(void* old, size_t size)
{
    return expatTake(old, size);
}

void expatFree(void* taken)
{
    if (!taken) return;
    ExpatBlock* block = static_cast<ExpatBlock*>(taken) - 1;
    if (t_expatAccount) t_expatAccount->expatLive -= std::min(t_expatAccount->expatLive, block->size);
    std::free(block);
}

const XML_Memory_Handling_Suite EXPAT_MEMORY = {&expatMalloc, &expatRealloc, &expatFree};

// The text as expat is given it: its own bytes, unless they needed repair. One pass, each step
// writing into one new copy: invalid UTF-8 repaired; then each reference expat refuses but
// files hold is overwritten, in place and at its own length, by one to U+0009 (leading zeros
// fill it), which reading gives back as the substitute.
struct PreparedText
{
    const char* text = nullptr;
    size_t size = 0;
    std::string copy;
    std::vector<Substitute> substitutes;
    size_t replaced = 0;
    size_t references = 0;  // of them
};

// A copy of the text, charged for what it takes.
bool keepCopy(PreparedText& prepared, Account& account, const char* text, size_t length)
{
    if (!account.keep(length)) return false;
    prepared.copy.assign(text, length);
    prepared.text = prepared.copy.data();
    prepared.size = prepared.copy.size();
    return true;
}

// False when what the preparation takes passes the account's bound.
bool prepare(const char* bytes, size_t size, PreparedText& prepared, Account& account)
{
    prepared.text = bytes;
    prepared.size = size;
    if (isUtf16(bytes, size)) return true;
    if (const void* zero = std::memchr(bytes, '\0', size)) prepared.size = static_cast<size_t>(static_cast<const char*>(zero) - bytes);

    if (!String::isValidUtf8(bytes, prepared.size) && readAsUtf8(bytes, prepared.size))
    {
        if (!keepCopy(prepared, account, bytes, prepared.size)) return false;
        prepared.replaced += String::repairUtf8(prepared.copy);
        // Each repaired byte grew into three.
        if (!account.keep(prepared.copy.size() - prepared.size)) return false;
        prepared.text = prepared.copy.data();
        prepared.size = prepared.copy.size();
    }

    const char* text = prepared.text;
    const size_t length = prepared.size;
    size_t i = 0;
    while (i < length)
    {
        const char c = text[i];
        if (c == '<')
        {
            i = skipLiteralMarkup(text, length, i);
            continue;
        }
        std::uint32_t value = 0;
        const size_t reference = c == '&' && i + 1 < length && text[i + 1] == '#' ? parseReference(text + i, length - i, value) : 0;
        if (reference == 0 || isXmlChar(value))
        {
            i += reference ? reference : 1;
            continue;
        }
        if (prepared.copy.empty())
        {
            if (!keepCopy(prepared, account, text, length)) return false;
            text = prepared.text;
        }
        const size_t digitsFrom = i + (text[i + 2] == 'x' ? 3 : 2);
        const size_t digitsEnd = i + reference - 1;
        std::fill(prepared.copy.begin() + static_cast<std::ptrdiff_t>(digitsFrom),
                  prepared.copy.begin() + static_cast<std::ptrdiff_t>(digitsEnd), '0');
        prepared.copy[digitsEnd - 1] = '9';
        const bool unusable = value == 0 || value > 0x10FFFF;
        if (unusable) ++prepared.replaced, ++prepared.references;
        std::vector<Substitute>& substitutes = prepared.substitutes;
        if (substitutes.size() == substitutes.capacity())
        {
            // Doubled, and charged for the new storage.
            const size_t more = std::max<size_t>(64, substitutes.capacity());
            if (!account.keep(saturatedProduct(more, sizeof(Substitute)))) return false;
            substitutes.reserve(substitutes.capacity() + more);
        }
        substitutes.push_back({i, unusable ? 0xFFFDu : value});
        i += reference;
    }
    return true;
}

String tooCostly(size_t bytes, size_t nodes, size_t kept, size_t costBound, size_t nodeCost)
{
    const String keptText = kept == 0 ? String()
                                      : String::compose(" and %1 units kept", {String::number(static_cast<unsigned long long>(kept))});
    return String::compose("costs more to read than the file's stored size allows (%1 bytes of text, %2 nodes%6 so far; "
                           "at most %3 units, a byte of text being %4 and a node %5)",
                           {String::number(static_cast<unsigned long long>(bytes)),
                            String::number(static_cast<unsigned long long>(nodes)),
                            String::number(static_cast<unsigned long long>(costBound)),
                            String::number(static_cast<unsigned long long>(XML_TEXT_COST)),
                            String::number(static_cast<unsigned long long>(nodeCost)), keptText});
}

class Reader
{
public:
    Reader(const PreparedText& text, Account& account, bool keepCarriageReturns, XmlElementSink* sink)
        : m_text(text), m_account(account), m_keepCarriageReturns(keepCarriageReturns && !isUtf16(text.text, text.size)),
          m_sink(sink), m_nodeCost(sink ? sink->nodeCost() : XML_NODE_COST), m_outerAccount(t_expatAccount)
    {
        t_expatAccount = &m_account;
        m_parser = XML_ParserCreate_MM(nullptr, &EXPAT_MEMORY, nullptr);
        if (!m_parser) return;
        XML_SetUserData(m_parser, this);
        XML_SetXmlDeclHandler(m_parser, &Reader::onDeclaration);
        XML_SetElementHandler(m_parser, &Reader::onStart, &Reader::onEnd);
        XML_SetCharacterDataHandler(m_parser, &Reader::onText);
        XML_SetCommentHandler(m_parser, &Reader::onComment);
        XML_SetProcessingInstructionHandler(m_parser, &Reader::onInstruction);
        XML_SetCdataSectionHandler(m_parser, &Reader::onCdata, &Reader::onCdataEnd);
        XML_SetStartDoctypeDeclHandler(m_parser, &Reader::onDoctype);
        XML_SetEntityDeclHandler(m_parser, &Reader::onEntity);
        XML_SetUnknownEncodingHandler(m_parser, &Reader::onUnknownEncoding, this);
    }
    ~Reader()
    {
        if (m_parser) XML_ParserFree(m_parser);
        t_expatAccount = m_outerAccount;
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    String run()
    {
        if (!m_parser) return m_account.over ? tooCostly() : String("could not be read: out of memory");
        // In pieces: expat copies what it is given into a buffer of its own, which then holds a
        // piece and the token the last one ended in, not the whole text. Each piece ends a token
        // at most once, so each is read about once.
        const size_t PIECE = size_t(1) << 20;
        const char* bytes = m_text.text;
        size_t size = m_text.size;
        do
        {
            const size_t piece = std::min(size, PIECE);
            if (XML_Parse(m_parser, bytes, static_cast<int>(piece), piece == size) != XML_STATUS_OK) return why();
            bytes += piece;
            size -= piece;
        } while (size > 0);
        return String();
    }

    XmlReadCounts m_counts;

private:
    struct Level
    {
        bool hasChildren;
    };

    String why() const
    {
        if (m_stopped) return String();
        if (!m_why.isEmpty()) return m_why;
        if (m_account.over) return tooCostly();
        if (!m_unknownEncoding.empty())
            return String::compose("declares the encoding '%1', which is not read (UTF-8, UTF-16, ISO-8859-1 and "
                                   "US-ASCII are)", {String::fromUtf8(m_unknownEncoding.c_str())});
        return String::compose("cannot be parsed: %1 at line %2, column %3",
                               {String(XML_ErrorString(XML_GetErrorCode(m_parser))),
                                String::number(static_cast<unsigned long long>(XML_GetCurrentLineNumber(m_parser))),
                                String::number(static_cast<unsigned long long>(XML_GetCurrentColumnNumber(m_parser)) + 1)});
    }

    bool refused() const { return m_stopped || !m_why.isEmpty(); }

    void refuse(const String& why)
    {
        if (!refused()) m_why = why;
        XML_StopParser(m_parser, XML_FALSE);
    }

    // The text's bytes, the nodes read so far and what the sink keeps of them, at what each
    // takes in memory.
    bool charge(size_t nodes, size_t kept = 0)
    {
        m_counts.nodes += nodes;
        const size_t nodeUnits = saturatedProduct(nodes, m_nodeCost);
        m_nodeUnits = saturatedSum(m_nodeUnits, nodeUnits);
        if (m_account.keep(saturatedSum(nodeUnits, kept))) return true;
        refuse(tooCostly());
        return false;
    }

    String tooCostly() const
    {
        const size_t text = xmlCost(m_text.size, 0);
        const size_t other = m_account.total() - std::min(m_account.total(), saturatedSum(text, m_nodeUnits));
        return rvk::tooCostly(m_text.size, m_counts.nodes, other, m_account.bound, m_nodeCost);
    }

public:
    size_t cost() const { return m_account.total(); }

private:
    size_t position() const { return static_cast<size_t>(XML_GetCurrentByteIndex(m_parser)); }

    // The first substitute at or after at. Positions are asked in the order of the text, so the
    // search goes on from where the last one ended: each substitute is passed once.
    const Substitute* substituteFrom(size_t at)
    {
        const std::vector<Substitute>& all = m_text.substitutes;
        while (m_nextSubstitute < all.size() && all[m_nextSubstitute].at < at) ++m_nextSubstitute;
        return m_nextSubstitute < all.size() ? &all[m_nextSubstitute] : nullptr;
    }

    const Substitute* substituteAt(size_t at)
    {
        const Substitute* next = substituteFrom(at);
        return next && next->at == at ? next : nullptr;
    }

    // A text ends at a tag; a blank one beside child elements is layout, and so is blank text
    // around CDATA sections (earlier versions put a section on an indented line of its own).
    void endText(bool atEndTag)
    {
        // What is known of the text ends with it, an empty CDATA section's mark included.
        const bool cdataOnly = m_inCdataText && !m_outsideCdata;
        m_inCdataText = false;
        m_outsideCdata = false;
        if (m_pending.empty()) return;
        std::string& text = cdataOnly ? m_cdata : m_pending;
        const bool kept = !m_levels.empty() && (!isBlank(text) || (atEndTag && !m_levels.back().hasChildren));
        if (kept && charge(1) && m_sink) m_sink->text(m_levels.size(), text);
        m_pending.clear();
        m_cdata.clear();
    }

    void append(const char* text, size_t length)
    {
        m_pending.append(text, length);
        if (m_inCdata)
            m_cdata.append(text, length);
        else if (!m_outsideCdata && !std::all_of(text, text + length, isXmlSpace))
            m_outsideCdata = true;
    }

    // The attribute values of the start tag at [from, from + length) with each substitute in
    // place of the tab its reference was read as: a tab in a value read by expat comes only from
    // a reference, so the k-th tab of a value is the k-th reference to U+0009 in its quotes.
    void substituteInAttributes(size_t from, size_t length, const XML_Char** attributes, std::vector<std::string>& values)
    {
        const char* tag = m_text.text + from;
        size_t i = 0;
        for (size_t a = 0; attributes[2 * a]; ++a)
        {
            // Names hold no quote: each quoted run of the tag is the next value.
            while (i < length && tag[i] != '"' && tag[i] != '\'') ++i;
            const char quote = tag[i];
            const size_t valueEnd = std::min<size_t>(length, static_cast<size_t>(std::find(tag + i + 1, tag + length, quote) - tag));
            std::vector<const Substitute*> tabs;
            for (size_t k = i + 1; k < valueEnd; ++k)
            {
                std::uint32_t value = 0;
                const size_t reference = tag[k] == '&' && tag[k + 1] == '#' ? parseReference(tag + k, valueEnd - k, value) : 0;
                if (reference == 0) continue;
                if (value == 0x9) tabs.push_back(substituteAt(from + k));
                k += reference - 1;
            }
            i = valueEnd + 1;
            std::string value;
            size_t tab = 0;
            for (const char* c = attributes[2 * a + 1]; *c; ++c)
            {
                const Substitute* substitute = *c == '\t' && tab < tabs.size() ? tabs[tab++] : nullptr;
                if (substitute)
                    appendUtf8(value, substitute->value);
                else
                    value += *c;
            }
            values.push_back(std::move(value));
        }
    }

    static Reader& of(void* data) { return *static_cast<Reader*>(data); }

    static void onDeclaration(void* data, const XML_Char*, const XML_Char*, int) { of(data).charge(1); }

    static void onStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        Reader& reader = of(data);
        if (reader.refused()) return;
        reader.endText(false);
        size_t count = 0;
        while (attributes[2 * count]) ++count;
        if (reader.m_levels.size() + 1 > XML_MAX_DEPTH)
            return reader.refuse(String::compose("nests elements deeper than %1 levels", {String::number(static_cast<unsigned long long>(XML_MAX_DEPTH))}));
        if (count > XML_MAX_ATTRIBUTES)
            return reader.refuse(String::compose("gives an element more than %1 attributes", {String::number(static_cast<unsigned long long>(XML_MAX_ATTRIBUTES))}));
        if (!reader.m_levels.empty()) reader.m_levels.back().hasChildren = true;
        reader.m_levels.push_back({false});
        reader.m_counts.depth = std::max(reader.m_counts.depth, reader.m_levels.size());
        reader.m_counts.attributes = std::max(reader.m_counts.attributes, count);
        if (!reader.m_sink)
        {
            reader.charge(1 + count);
            return;
        }

        std::vector<std::string> values;
        std::vector<const XML_Char*> substituted;
        if (count > 0 && !reader.m_text.substitutes.empty())
        {
            const size_t from = reader.position();
            const size_t length = static_cast<size_t>(XML_GetCurrentByteCount(reader.m_parser));
            const Substitute* first = reader.substituteFrom(from);
            if (first && first->at < from + length)
            {
                reader.substituteInAttributes(from, length, attributes, values);
                for (size_t a = 0; a < count; ++a)
                {
                    substituted.push_back(attributes[2 * a]);
                    substituted.push_back(values[a].c_str());
                }
                substituted.push_back(nullptr);
                attributes = substituted.data();
            }
        }
        // Charged before the sink makes anything of the element.
        if (!reader.charge(1 + count, reader.m_sink->keptCost(reader.m_levels.size(), name, attributes))) return;
        String why;
        if (!reader.m_sink->element(reader.m_levels.size(), name, attributes, why))
        {
            if (why.isEmpty()) reader.m_stopped = true;
            reader.refuse(why);
        }
    }

    static void onEnd(void* data, const XML_Char*)
    {
        Reader& reader = of(data);
        if (reader.refused()) return;
        reader.endText(true);
        if (reader.m_sink && !reader.refused()) reader.m_sink->end(reader.m_levels.size());
        reader.m_levels.pop_back();
    }

    static void onText(void* data, const XML_Char* text, int length)
    {
        Reader& reader = of(data);
        if (reader.refused()) return;
        // A reference and a line end each come alone.
        if (length == 1 && text[0] == '\t' && !reader.m_text.substitutes.empty())
        {
            if (const Substitute* substitute = reader.substituteAt(reader.position()))
            {
                std::string character;
                appendUtf8(character, substitute->value);
                return reader.append(character.data(), character.size());
            }
        }
        if (length == 1 && text[0] == '\n' && reader.m_keepCarriageReturns)
        {
            const size_t at = reader.position();
            if (reader.m_text.text[at] == '\r')
            {
                const bool pair = at + 1 < reader.m_text.size && reader.m_text.text[at + 1] == '\n';
                return reader.append("\r\n", pair ? 2 : 1);
            }
        }
        reader.append(text, static_cast<size_t>(length));
    }

    static void onComment(void* data, const XML_Char*) { of(data).charge(1); }
    static void onInstruction(void* data, const XML_Char*, const XML_Char*) { of(data).charge(1); }
    static void onCdata(void* data)
    {
        Reader& reader = of(data);
        reader.m_inCdata = true;
        reader.m_inCdataText = true;
        reader.charge(1);
    }
    static void onCdataEnd(void* data) { of(data).m_inCdata = false; }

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

    static int onUnknownEncoding(void* data, const XML_Char* name, XML_Encoding*)
    {
        of(data).m_unknownEncoding = name ? name : "";
        return XML_STATUS_ERROR;
    }

    XML_Parser m_parser = nullptr;
    const PreparedText& m_text;
    Account& m_account;
    const bool m_keepCarriageReturns;
    XmlElementSink* const m_sink;
    const size_t m_nodeCost;
    size_t m_nodeUnits = 0;
    size_t m_nextSubstitute = 0;
    std::vector<Level> m_levels;
    std::string m_pending;       // the text so far
    std::string m_cdata;         // its CDATA sections
    bool m_inCdata = false;
    bool m_inCdataText = false;  // the text holds a CDATA section
    bool m_outsideCdata = false; // and more than blanks outside them
    std::string m_unknownEncoding;
    bool m_stopped = false;  // by the sink, which has what it needs
    String m_why;
    Account* const m_outerAccount;  // a read the sink started, ended before this one goes on
};

}  // namespace

String readXml(const char* bytes, size_t size, size_t costBound, bool keepCarriageReturns, XmlElementSink* sink,
               XmlReadReport* report, XmlReadCounts* counts)
{
    if (report) *report = XmlReadReport();
    // Refused before it is copied.
    if (xmlCost(size, 0) > costBound) return tooCostly(size, 0, 0, costBound, sink ? sink->nodeCost() : XML_NODE_COST);
    // The caller's bytes, the copy the preparation makes of them, if any, and the text as read,
    // which a sink may keep; then what the read takes on top.
    Account account(costBound);
    account.keep(size);
    PreparedText prepared;
    if (!prepare(bytes, size, prepared, account) || !account.keep(prepared.size))
    {
        if (report) report->cost = account.total();
        return tooCostly(size, 0, account.total() - std::min(account.total(), xmlCost(size, 0)), costBound,
                         sink ? sink->nodeCost() : XML_NODE_COST);
    }
    Reader reader(prepared, account, keepCarriageReturns, sink);
    const String why = reader.run();
    if (report)
    {
        report->replaced = prepared.replaced;
        report->references = prepared.references;
        report->cost = reader.cost();
    }
    if (counts) *counts = reader.m_counts;
    return why;
}

}  // namespace rvk
