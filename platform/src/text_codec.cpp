/*
 * Converts between wide strings and bytes in UTF-8 or UTF-16 of either byte order, for a wchar_t
 * of 16 or 32 bits. The encoders read code points through NextCodePoint, which joins surrogate
 * pairs where wchar_t is narrow, and AppendCodePoint splits them again when decoding. Bad input is
 * not reported as an error. A byte that is not valid UTF-8 travels through the wide string as a
 * lone low surrogate, from which ToUtf8 restores the byte. Nothing is kept between calls.
 */
#include "text_codec.h"

#include <cstdint>

namespace platform::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr bool kWide16 = sizeof(wchar_t) == 2;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at text[i], advancing i; a lone surrogate is returned as it is.
char32_t NextCodePoint(std::wstring_view text, std::size_t& i) {
  char32_t c = static_cast<char32_t>(text[i++]);
  if constexpr (kWide16) {
    c &= 0xFFFF;
    if (IsHighSurrogate(c) && i < text.size()) {
      char32_t low = static_cast<char32_t>(text[i]) & 0xFFFF;
      if (IsLowSurrogate(low)) {
        ++i;
        // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      }
    }
  }
  return c;
}

void AppendCodePoint(std::wstring& out, char32_t c) {
  if constexpr (kWide16) {
    if (c >= 0x10000) {
      // Leaves 20 bits, ten for each surrogate: 0x1F600 becomes 0xF600 and then 0xD83D, 0xDE00.
      c -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
      return;
    }
  }
  out.push_back(static_cast<wchar_t>(c));
}

// The length of a valid UTF-8 sequence at bytes[i] and its code point; 0 when it is not valid.
std::size_t DecodeUtf8Sequence(std::string_view bytes, std::size_t i, char32_t& cp) {
  auto at = [&](std::size_t k) { return static_cast<uint8_t>(bytes[k]); };
  uint8_t b0 = at(i);
  std::size_t len;
  // The smallest code point that needs this length; anything below it is an overlong form and is
  // refused.
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    // ASCII is always valid, so a failing lead byte is 0x80 or above. FromUtf8 relies on this.
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is not valid. i must be below the size, or the
  // subtraction would wrap.
  if (bytes.size() - i < len) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    uint8_t b = at(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E2 82 AC runs through 0x2 and 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // E0 80 80 decodes to 0, below the minimum of 0x800, and is refused here, as are encoded
  // surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Does not check its argument: ToUtf8 replaces surrogates and values above 0x10FFFF before it
// calls.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // 0xE9 becomes C3 A9.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void AppendUtf16Unit(std::string& out, char32_t unit, bool bigEndian) {
  char hi = static_cast<char>((unit >> 8) & 0xFF), lo = static_cast<char>(unit & 0xFF);
  out.push_back(bigEndian ? hi : lo);
  out.push_back(bigEndian ? lo : hi);
}

}  // namespace

std::wstring FromUtf8(std::string_view bytes) {
  std::wstring out;
  // Enough for any input, as no sequence yields more wide characters than it has bytes.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8Sequence(bytes, i, cp);
    if (len == 0) {
      // The byte FF becomes 0xDCFF. Failing bytes are 0x80 to 0xFF, so the results fill exactly
      // the range ToUtf8 looks for. Only one byte is skipped, so decoding can pick up again at the
      // next.
      AppendCodePoint(out, 0xDC00 + static_cast<uint8_t>(bytes[i]));
      ++i;
    } else {
      AppendCodePoint(out, cp);
      i += len;
    }
  }
  return out;
}

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    // Must come before the surrogate test, which would turn these escaped bytes into replacement
    // characters.
    if (c >= 0xDC80 && c <= 0xDCFF)
      out.push_back(static_cast<char>(c - 0xDC00));
    else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > 0x10FFFF)
      AppendUtf8(out, kReplacement);
    else
      AppendUtf8(out, c);
  }
  return out;
}

std::wstring FromUtf16(std::string_view bytes, bool bigEndian) {
  std::wstring out;
  out.reserve(bytes.size() / 2);
  auto unitAt = [&](std::size_t k) -> char32_t {
    char32_t a = static_cast<uint8_t>(bytes[k]), b = static_cast<uint8_t>(bytes[k + 1]);
    return bigEndian ? (a << 8) | b : (b << 8) | a;
  };
  // An odd byte at the end is dropped.
  for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) {
    char32_t unit = unitAt(k);
    // Pairs are joined only for a 32-bit wchar_t; a 16-bit one takes the units as they are. A lone
    // surrogate is kept in both cases.
    if (!kWide16 && IsHighSurrogate(unit) && k + 3 < bytes.size() && IsLowSurrogate(unitAt(k + 2))) {
      AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(k + 2) - 0xDC00));
      // Skips the low surrogate, on top of the loop's own step.
      k += 2;
    } else {
      out.push_back(static_cast<wchar_t>(unit));
    }
  }
  return out;
}

// Writes no byte order mark. Unlike ToUtf8 it passes lone surrogates through, so units that
// FromUtf16 kept come out unchanged.
std::string ToUtf16(std::wstring_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = NextCodePoint(text, i);
    // Can happen only with a 32-bit wchar_t, and must precede the split, which has room for 20
    // bits.
    if (c > 0x10FFFF) c = kReplacement;
    if (c >= 0x10000) {
      c -= 0x10000;
      AppendUtf16Unit(out, 0xD800 + (c >> 10), bigEndian);
      AppendUtf16Unit(out, 0xDC00 + (c & 0x3FF), bigEndian);
    } else {
      AppendUtf16Unit(out, c, bigEndian);
    }
  }
  return out;
}

}  // namespace platform::text
