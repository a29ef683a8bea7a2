// The codec's ERROR and WARNING lines.  They go to the standard error stream, or to a sink that a
// thread installs (tests read the exact texts that way).  Numbers are formatted without the locale.
#pragma once

#include <cstddef>

namespace fpalgo {
namespace wsq {

// printf-style line; the text is cut at 1,023 bytes.
void Report(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// While a sink is installed on a thread, that thread's lines go to it instead of stderr.
using MessageSink = void (*)(void* context, const char* text);
void SetMessageSink(MessageSink sink, void* context);

// "%f" of value with '.' as decimal point whatever the process's locale; out holds at least 64 bytes.
void FormatFixed(double value, char* out, size_t size);

// Leading blanks, an optional sign and decimal digits, as atoi reads them, saturating at the
// limits of int instead of overflowing; text without digits gives 0.
int ParseDecimalSaturating(const char* text);

}  // namespace wsq
}  // namespace fpalgo
