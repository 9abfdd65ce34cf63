#pragma once

#include <cstddef>

#include "rvkString.h"

namespace rvk {

// Measures a text as TinyXML will parse it, in one pass and without recursion, and names the
// first bound of the XML layer it goes beyond (empty when none). The text holds no zero byte and
// is followed by at least three (the parser's padding); utf8 is the encoding it is parsed in (the byte order marks TinyXML then takes for white
// space). Its tokens are TinyXML's own (a declaration is "<?xml", other "<?" and "<!" are unknown
// nodes up to the next '>', a quote in a start tag opens a value), so that no element it parses
// goes uncounted; once TinyXML would stop at an error, what follows is not looked at.
String xmlTextBeyondBounds(const char* text, size_t size, bool utf8);

}  // namespace rvk
