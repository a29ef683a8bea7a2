// The argument rules of the profile calls, shared by both backends and the portable engine.
#include "platform/profile.h"

#include <algorithm>

#include "backend.h"
#include "ini_document.h"

namespace platform {
namespace {

bool HasLineBreak(std::wstring_view s) {
  // The explicit length 3 brings the zero character into the set; taken as a plain literal, the
  // string would end before it.
  return s.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos;
}

// Section and key trimmed, and whether they can name an entry in a named file: a key must not
// read as a section header, a comment or a key of another name.
struct Names {
  bool usable = false;
  std::wstring section, key;
};

Names CheckNames(std::wstring_view section, std::wstring_view key, const std::wstring& file) {
  Names n;
  n.section = ini::TrimBlanks(section);
  n.key = ini::TrimBlanks(key);
  // The order matters: front() needs the non-empty test before it. Line breaks are looked for in
  // the names as given, not in the trimmed ones. "Port" is usable, while "a=b", "[x" and ";x" are
  // refused as keys.
  n.usable = !file.empty() && !n.section.empty() && !HasLineBreak(section) && !n.key.empty() && !HasLineBreak(key) &&
             n.key.find(L'=') == std::wstring::npos && n.key.front() != L'[' &&
             n.key.front() != L';';
  return n;
}

// Cuts larger sizes to kMaxProfileChars + 1 and passes smaller ones unchanged.
std::size_t ClampBuffer(std::size_t bufferSize) { return std::min(bufferSize, kMaxProfileChars + 1); }

// The three calls of one implementation, each given checked arguments.
struct Calls {
  // Typed after the backend functions, so an ini:: function whose signature drifts away from them
  // no longer compiles in kPortableCalls.
  decltype(&backend::SystemGetIniInt) getInt;
  decltype(&backend::SystemGetIniString) getString;
  decltype(&backend::SystemWriteIniString) write;
};

const Calls kSystemCalls{backend::SystemGetIniInt, backend::SystemGetIniString,
                         backend::SystemWriteIniString};
const Calls kPortableCalls{ini::GetInt, ini::GetString, ini::WriteString};

// Names that are not usable give the default, and the file is not looked at.
int CheckedGetInt(const Calls& calls, const std::wstring& section, const std::wstring& key,
                  int defaultValue, const std::wstring& file) {
  Names n = CheckNames(section, key, file);
  return n.usable ? calls.getInt(n.section, n.key, defaultValue, file) : defaultValue;
}

std::wstring CheckedGetString(const Calls& calls, const std::wstring& section,
                              const std::wstring& key, const std::wstring& defaultValue,
                              std::size_t bufferSize, const std::wstring& file) {
  // Comes before the name check: a buffer of size 0 gives an empty string, whatever the default
  // is.
  if (bufferSize == 0) return std::wstring();
  Names n = CheckNames(section, key, file);
  // A refused name still sends the default through ini::DefaultString with the clamped size, so
  // the caller's buffer limit is taken into account here too.
  if (!n.usable) return ini::DefaultString(defaultValue, ClampBuffer(bufferSize));
  return calls.getString(n.section, n.key, defaultValue, ClampBuffer(bufferSize), file);
}

// A line break in the value would start a new line in the file, which could read as another key or
// section. The && chain stops before the write, so false means either refused arguments or a
// failed write.
bool CheckedWrite(const Calls& calls, const std::wstring& section, const std::wstring& key,
                  const std::wstring& value, const std::wstring& file) {
  Names n = CheckNames(section, key, file);
  return n.usable && !HasLineBreak(value) && calls.write(n.section, n.key, value, file);
}

}  // namespace

// This and the two calls below use the platform's backend. On POSIX that backend hands over to the
// same ini:: functions as the portable table.
int GetIniInt(const std::wstring& section, const std::wstring& key, int defaultValue,
              const std::wstring& file) {
  return CheckedGetInt(kSystemCalls, section, key, defaultValue, file);
}

std::wstring GetIniString(const std::wstring& section, const std::wstring& key,
                          const std::wstring& defaultValue, std::size_t bufferSize,
                          const std::wstring& file) {
  return CheckedGetString(kSystemCalls, section, key, defaultValue, bufferSize, file);
}

bool WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file) {
  return CheckedWrite(kSystemCalls, section, key, value, file);
}

namespace portable_profile {

// The same checks as the system calls above, but with the portable engine on every platform, so
// both can be run on the same arguments.
int GetIniInt(const std::wstring& section, const std::wstring& key, int defaultValue,
              const std::wstring& file) {
  return CheckedGetInt(kPortableCalls, section, key, defaultValue, file);
}

std::wstring GetIniString(const std::wstring& section, const std::wstring& key,
                          const std::wstring& defaultValue, std::size_t bufferSize,
                          const std::wstring& file) {
  return CheckedGetString(kPortableCalls, section, key, defaultValue, bufferSize, file);
}

bool WriteIniString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                    const std::wstring& file) {
  return CheckedWrite(kPortableCalls, section, key, value, file);
}

}  // namespace portable_profile

}  // namespace platform
