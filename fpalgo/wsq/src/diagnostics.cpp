/*
 * Formats error and warning messages for the calling thread's sink, or for stderr when that thread
 * has set none, and converts numbers to and from text without depending on the locale's decimal
 * point or overflowing on long digit strings.
 */
#include "wsq/diagnostics.h"

#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace fpalgo {
namespace wsq {
namespace {
thread_local MessageSink t_sink = nullptr;
thread_local void* t_context = nullptr;
}  // namespace

void Report(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // A message longer than 1023 characters is cut there and still terminated.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (t_sink) {
    t_sink(t_context, text);
  } else {
    std::fputs(text, stderr);
  }
}

void SetMessageSink(MessageSink sink, void* context) {
  t_sink = sink;
  t_context = context;
}

void FormatFixed(double value, char* out, size_t size) {
  if (size == 0) return;
  char raw[512];
  std::snprintf(raw, sizeof raw, "%f", value);
  // The locale may spell the decimal point differently (and with more than one byte).
  const char* point = std::localeconv()->decimal_point;
  const size_t pointLen = point ? std::strlen(point) : 0;
  size_t o = 0;
  for (size_t i = 0; raw[i] != '\0' && o + 1 < size;) {
    if (pointLen > 0 && std::strncmp(raw + i, point, pointLen) == 0) {
      // Where the locale uses a comma, "0,750000" comes out as "0.750000".
      out[o++] = '.';
      i += pointLen;
    } else {
      out[o++] = raw[i++];
    }
  }
  out[o] = '\0';
}

int ParseDecimalSaturating(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Clamping after each digit keeps value from overflowing however long the text is. One past
    // INT_MAX is enough to mark saturation for both signs: 9999999999 returns INT_MAX and
    // -9999999999 returns INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace wsq
}  // namespace fpalgo
