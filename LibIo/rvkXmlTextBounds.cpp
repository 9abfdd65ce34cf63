#include "rvkXmlTextBounds.h"

#include <cctype>
#include <cstring>

#include "rvkXmlDocument.h"

namespace rvk {

namespace {

// TinyXML's character classes: the C library's for ASCII, and every other byte a letter.
bool isWhite(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r';
}

bool isAlpha(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 127 || std::isalpha(byte);
}

bool isNameChar(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 127 || std::isalnum(byte) || c == '_' || c == '-' || c == '.' || c == ':';
}

bool startsWith(const char* p, const char* tag)
{
    return std::strncmp(p, tag, std::strlen(tag)) == 0;
}

bool startsWithIgnoringCase(const char* p, const char* tag)
{
    for (; *tag; ++p, ++tag)
    {
        if (!*p || std::tolower(static_cast<unsigned char>(*p)) != *tag) return false;
    }
    return true;
}

class Scanner
{
public:
    Scanner(const char* text, size_t size, bool utf8) : m_p(text), m_end(text + size), m_utf8(utf8) {}

    String run()
    {
        while (m_p)
        {
            skipSpace();
            if (*m_p == '<')
            {
                node();
            }
            else if (*m_p && m_depth > 0)
            {
                text();
            }
            else
            {
                break;
            }
            if (!m_why.isEmpty()) return m_why;
        }
        return m_why;
    }

private:
    // White space as the parser skips it: in UTF-8 also the byte order mark and the encodings of
    // U+FFFE and U+FFFF.
    void skipSpace()
    {
        while (*m_p)
        {
            const unsigned char* u = reinterpret_cast<const unsigned char*>(m_p);
            if (m_utf8 && u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF))))
                m_p += 3;
            else if (isWhite(*m_p))
                ++m_p;
            else
                break;
        }
    }

    // The next c at or after from, null when there is none. Bounded by the end: the C string
    // functions may measure the whole rest of the text on every call.
    const char* find(const char* from, char c) const
    {
        return from < m_end ? static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(m_end - from))) : nullptr;
    }

    // Past the next occurrence of the tag, or the end of the scan when there is none.
    void skipPast(const char* tag)
    {
        const size_t length = std::strlen(tag);
        for (const char* at = find(m_p, tag[0]); at; at = find(at + 1, tag[0]))
        {
            if (static_cast<size_t>(m_end - at) >= length && std::memcmp(at, tag, length) == 0)
            {
                m_p = at + length;
                return;
            }
        }
        m_p = nullptr;
    }

    bool readName()
    {
        if (!*m_p || !(isAlpha(*m_p) || *m_p == '_')) return false;
        while (*m_p && isNameChar(*m_p)) ++m_p;
        return true;
    }

    // name = value, the value quoted or up to white space, '/' or '>'. False where the parser
    // fails.
    bool attribute()
    {
        skipSpace();
        if (!readName()) return false;
        skipSpace();
        if (*m_p != '=') return false;
        ++m_p;
        skipSpace();
        if (*m_p == '"' || *m_p == '\'')
        {
            const char* close = find(m_p + 1, *m_p);
            if (!close || !close[1]) return false;
            m_p = close + 1;
            return true;
        }
        if (!*m_p) return false;
        for (; *m_p && !isWhite(*m_p) && *m_p != '/' && *m_p != '>'; ++m_p)
        {
            if (*m_p == '"' || *m_p == '\'') return false;
        }
        return true;
    }

    void count(size_t nodes)
    {
        m_nodes += nodes;
        if (m_nodes > XML_MAX_NODES)
            m_why = String::compose("holds more than %1 elements, attributes and other nodes", {String(XML_MAX_NODES)});
    }

    // A text run up to the next '<'; only one that is not all white space becomes a node.
    void text()
    {
        const char* end = find(m_p, '<');
        if (!end)
        {
            m_p = nullptr;
            return;
        }
        count(1);
        m_p = end;
    }

    void node()
    {
        if (m_depth > 0 && m_p[1] == '/')
        {
            --m_depth;
            skipPast(">");
            return;
        }
        count(1);
        if (startsWithIgnoringCase(m_p, "<?xml"))
            declaration();
        else if (startsWith(m_p, "<!--"))
            (m_p += 4, skipPast("-->"));
        else if (startsWith(m_p, "<![CDATA["))
            (m_p += 9, skipPast("]]>"));
        else if (isAlpha(m_p[1]) || m_p[1] == '_')
            element();
        else
            (m_p += 1, skipPast(">"));
    }

    void declaration()
    {
        m_p += 5;
        while (*m_p)
        {
            if (*m_p == '>')
            {
                ++m_p;
                return;
            }
            skipSpace();
            if (startsWithIgnoringCase(m_p, "version") || startsWithIgnoringCase(m_p, "encoding") ||
                startsWithIgnoringCase(m_p, "standalone"))
            {
                if (!attribute()) break;
            }
            else
            {
                while (*m_p && *m_p != '>' && !isWhite(*m_p)) ++m_p;
            }
        }
        m_p = nullptr;
    }

    void element()
    {
        ++m_p;
        skipSpace();
        if (!readName())
        {
            m_p = nullptr;
            return;
        }
        size_t attributes = 0;
        while (m_p && m_why.isEmpty())
        {
            skipSpace();
            if (*m_p == '/')
            {
                m_p = m_p[1] == '>' ? m_p + 2 : nullptr;
                return;
            }
            if (*m_p == '>')
            {
                ++m_p;
                if (++m_depth > XML_MAX_DEPTH)
                    m_why = String::compose("nests elements deeper than %1 levels", {String(XML_MAX_DEPTH)});
                return;
            }
            if (!*m_p || !attribute())
            {
                m_p = nullptr;
                return;
            }
            if (++attributes > XML_MAX_ATTRIBUTES)
            {
                m_why = String::compose("gives an element more than %1 attributes", {String(XML_MAX_ATTRIBUTES)});
                return;
            }
            count(1);
        }
    }

    const char* m_p;
    const char* const m_end;
    const bool m_utf8;
    size_t m_depth = 0;
    size_t m_nodes = 0;
    String m_why;
};

}  // namespace

String xmlTextBeyondBounds(const char* text, size_t size, bool utf8)
{
    return Scanner(text, size, utf8).run();
}

}  // namespace rvk
