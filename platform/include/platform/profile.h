// Private-profile (ini) files: "[section]" lines and "key=value" lines below them.  Windows: the
// system's GetPrivateProfileIntW / GetPrivateProfileStringW / WritePrivateProfileStringW.  Posix:
// the portable reader and writer below, which reads and writes what those calls do.
//
// The same rules hold on both:
// - Section and key names match without regard to ASCII case; spaces around names and values in
//   the file, and around the names given, do not count.
// - A value in matching double or single quotes reads without them.
// - An empty or blank section or key name reads the default and is never written; so does a name
//   or value holding a line break, a key holding '=' or starting with '[' or ';', and an empty
//   file name.
// - Give the file's full path: a bare file name means the Windows folder to the Windows calls and
//   the working folder to the portable engine.
// - A file that does not exist yet is made UTF-16LE with a byte-order mark, so every character of
//   a key or value survives on any code page; an existing file keeps its encoding.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// A read never takes more characters than this, whatever buffer size is asked for.
constexpr std::size_t kMaxProfileChars = 65535;

// The signed decimal integer at the start of the key's value: blanks, an optional sign, then the
// digits up to the first other character, with 32-bit wrap-around; a value with no digits reads
// as 0.  A missing file, section or key, or an empty value, gives defaultValue.
int GetIniInt(const std::wstring& section, const std::wstring& key, int defaultValue,
              const std::wstring& file);

// The key's value, or defaultValue (less its trailing spaces) when the file, section or key is
// missing; cut to at most bufferSize - 1 characters, as a buffer of bufferSize characters holds it.
std::wstring GetIniString(const std::wstring& section, const std::wstring& key,
                          const std::wstring& defaultValue, std::size_t bufferSize,
                          const std::wstring& file);

// Sets the key's value: an existing key gets the new value in its line, a missing key is added at
// the end of its section, a missing section at the end of the file.  False when the file cannot
// be written or an argument is refused (see above).
bool WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file);

// The portable reader and writer, on every system.  Choices where the Windows calls are unclear:
// a line starting with ';' is a comment and names no key; a line without '=' names no key; the
// first of repeated sections or keys counts; a quoted value is unquoted before it is cut to the
// buffer; digits are always decimal.  Files: UTF-16LE or UTF-16BE with a byte-order mark, UTF-8
// with or without one; bytes that are no UTF-8 are kept as they are.  Writing keeps every other
// line, its line ends (CRLF or LF) and the encoding, and leaves an unchanged file untouched.
namespace portable_profile {

int GetIniInt(const std::wstring& section, const std::wstring& key, int defaultValue,
              const std::wstring& file);
std::wstring GetIniString(const std::wstring& section, const std::wstring& key,
                          const std::wstring& defaultValue, std::size_t bufferSize,
                          const std::wstring& file);
bool WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file);

}  // namespace portable_profile

}  // namespace platform
