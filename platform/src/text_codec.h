// Conversions between wide strings and the byte encodings of files and posix names.  Wide strings
// are UTF-16 where wchar_t has 16 bits and UTF-32 where it has 32; lone surrogates pass through.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// UTF-8 to wide.  A byte that does not begin a valid sequence becomes U+DC00 + byte (0x80..0xFF),
// so ToUtf8 restores it.
std::wstring FromUtf8(std::string_view bytes);

// Wide to UTF-8.  U+DC80..U+DCFF standing alone become their single byte again; any other lone
// surrogate, and a value beyond U+10FFFF, becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

// UTF-16 code units to wide and back; a final odd byte is dropped.
std::wstring FromUtf16(std::string_view bytes, bool bigEndian);
std::string ToUtf16(std::wstring_view text, bool bigEndian);

}  // namespace platform::text
