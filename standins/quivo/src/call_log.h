// The log of SDK calls that tests read: one text line per call, "Name(arg, ...) = result", in the
// order the calls were entered, with the callbacks raised as "-> Name(...)" lines between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sync.h"

namespace quivo {

// Argument wrappers, so a pointer or a text is written as such and not as a number.
struct Ptr {
  const void* p;
};
struct Text {
  const wchar_t* chars;  // null: no text
  size_t length;
};
Text TextOf(const wchar_t* zeroTerminated);

std::string Format(int v);
std::string Format(uint32_t v);
std::string Format(Ptr v);
std::string Format(Text v);
// UTF-8 of wide text (UTF-16 where wchar_t has 16 bits, UTF-32 elsewhere); broken pairs become U+FFFD.
std::string ToUtf8(const wchar_t* chars, size_t length);

template <typename... A>
std::string CallText(const char* name, const A&... args) {
  std::string s = name;
  s += '(';
  const char* sep = "";
  ((s += sep, s += Format(args), sep = ", "), ...);
  (void)sep;  // no arguments
  s += ')';
  return s;
}

class CallLog {
 public:
  struct Slot {
    uint64_t epoch;
    size_t index;
  };
  // Appends the line of a call just entered; End completes it with its result.
  Slot Begin(std::string line);
  void End(Slot slot, const std::string& result);
  void Note(std::string line);

  size_t Count() const;
  bool Line(size_t index, std::string& out) const;
  std::vector<std::string> Lines() const;
  // A call still running when the log is cleared gets no line back.
  void Clear();

 private:
  mutable platform::Mutex m_;
  std::vector<std::string> lines_;
  uint64_t epoch_ = 0;
};

}  // namespace quivo
