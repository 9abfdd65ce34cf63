#pragma once

#include <string>

namespace rvk {

// Numbers as files hold them: the printf form of format ('f', 'g') and precision when that form
// reads back as the same value, otherwise the shortest text that does. The "C" form always: the
// host's locale never reaches a file. Infinities and NaN keep the printf form ("inf", "-nan").
// A form that does not fit [first, last) is skipped for the shortest one; returns the end of the
// text written (no terminating zero), or null when not even the shortest fits.
char* exactNumberChars(char* first, char* last, double value, char format = 'g', int precision = 6);
char* exactNumberChars(char* first, char* last, float value, char format = 'g', int precision = 6);

std::string exactNumberText(double value, char format = 'g', int precision = 6);
std::string exactNumberText(float value, char format = 'g', int precision = 6);

// The same, for files whose readers know only printf's forms (the legacy result files): where the
// form asked for does not read back, the "%g" form of the least precision from the one asked for
// up that does, at most max_digits10, instead of the shortest text. A float's text also reads back
// as a double narrowed to a float, as those readers take it.
char* exactPrintfNumberChars(char* first, char* last, double value, char format = 'g', int precision = 6);
char* exactPrintfNumberChars(char* first, char* last, float value, char format = 'g', int precision = 6);

std::string exactPrintfNumberText(double value, char format = 'g', int precision = 6);
std::string exactPrintfNumberText(float value, char format = 'g', int precision = 6);

}  // namespace rvk
