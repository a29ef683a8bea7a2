/*
 * Turns calls and their arguments into text and keeps the resulting lines in one list under a
 * mutex. The Format overloads render each argument, wide text going through ToUtf8. Begin appends
 * a line and hands back a slot, with which End later adds the result to that same line, so nested
 * calls and callbacks can log lines in between. Clear starts a new epoch, which makes slots from
 * before it void.
 */
#include "call_log.h"

#include <cstdio>
#include <cwchar>
#include <utility>

namespace quivo {
namespace {

void AppendUtf8(std::string& s, uint32_t c) {
  // Lone surrogates and values past U+10FFFF have no valid UTF-8 form, so they are replaced.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

Text TextOf(const wchar_t* zeroTerminated) {
  return {zeroTerminated, zeroTerminated ? std::wcslen(zeroTerminated) : 0};
}

std::string Format(int v) { return std::to_string(v); }

std::string Format(uint32_t v) { return std::to_string(v); }

std::string Format(Ptr v) {
  if (!v.p) return "null";
  // Room for "0x", two hex digits per pointer byte and the terminator: 19 bytes with 64-bit
  // pointers.
  char buf[2 + 2 * sizeof(uintptr_t) + 1];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v.p)));
  return buf;
}

std::string Format(Text v) {
  if (!v.chars) return "null";
  const std::string utf8 = ToUtf8(v.chars, v.length);
  std::string s = "\"";
  for (char ch : utf8) {
    // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as negative and get escaped as
    // control characters.
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      s += '\\';
      s += ch;
    } else if (u < 0x20) {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02x", u);
      s += esc;
    } else {
      s += ch;
    }
  }
  s += '"';
  return s;
}

std::string ToUtf8(const wchar_t* chars, size_t length) {
  std::string s;
  s.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(chars[i]);
    if (sizeof(wchar_t) == 2) {
      c &= 0xFFFF;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length) {
        const uint32_t low = static_cast<uint32_t>(chars[i + 1]) & 0xFFFF;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
    }
    AppendUtf8(s, c);
  }
  return s;
}

CallLog::Slot CallLog::Begin(std::string line) {
  platform::MutexLock lock(m_);
  lines_.push_back(std::move(line));
  return {epoch_, lines_.size() - 1};
}

void CallLog::End(Slot slot, const std::string& result) {
  platform::MutexLock lock(m_);
  // After a clear the same index may belong to a newer call, so the index alone can't identify the
  // line.
  if (slot.epoch != epoch_ || slot.index >= lines_.size()) return;
  lines_[slot.index] += " = ";
  lines_[slot.index] += result;
}

void CallLog::Note(std::string line) {
  platform::MutexLock lock(m_);
  lines_.push_back(std::move(line));
}

size_t CallLog::Count() const {
  platform::MutexLock lock(m_);
  return lines_.size();
}

bool CallLog::Line(size_t index, std::string& out) const {
  platform::MutexLock lock(m_);
  if (index >= lines_.size()) return false;
  out = lines_[index];
  return true;
}

std::vector<std::string> CallLog::Lines() const {
  platform::MutexLock lock(m_);
  return lines_;
}

void CallLog::Clear() {
  platform::MutexLock lock(m_);
  lines_.clear();
  ++epoch_;
}

}  // namespace quivo
