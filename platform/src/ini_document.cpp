#include "ini_document.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "text_codec.h"

namespace platform::ini {
namespace {

enum class Encoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be };

// Serialises every read-change-write, so two threads never interleave on one file.
std::mutex g_fileLock;

// The system reads an integer through a buffer of this many characters.
constexpr std::size_t kIntBufferChars = 30;

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// What one line of the file is.  A line is held without its '\n' and without the '\r' before it.
struct LineInfo {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::wstring_view name;
  std::wstring_view value;
  std::size_t valueStart = 0;  // where the value begins: after '=' and the blanks that follow it
};

LineInfo Classify(std::wstring_view line) {
  LineInfo info;
  std::wstring_view body = TrimBlanks(line);
  if (body.empty() || body.front() == L';') return info;
  if (body.front() == L'[') {
    std::size_t close = body.rfind(L']');
    if (close != std::wstring_view::npos && close > 0) {
      info.kind = LineInfo::kSection;
      info.name = TrimBlanks(body.substr(1, close - 1));
      return info;
    }
  }
  std::size_t eq = line.find(L'=');
  if (eq == std::wstring_view::npos) return info;
  info.name = TrimBlanks(line.substr(0, eq));
  if (info.name.empty()) return info;
  info.kind = LineInfo::kKey;
  info.valueStart = eq + 1;
  while (info.valueStart < line.size() && IsBlank(line[info.valueStart])) ++info.valueStart;
  info.value = TrimBlanks(line.substr(info.valueStart));
  return info;
}

// The lines of a file split at '\n'; each keeps its '\r'.  The last piece follows the last '\n', so
// it is empty when the file ends with a line break.
class Document {
 public:
  static Document Parse(const std::string& bytes) {
    Document doc;
    std::wstring text;
    auto starts = [&](const char* bom, std::size_t n) { return bytes.compare(0, n, bom, n) == 0; };
    if (starts("\xFF\xFE", 2)) {
      doc.encoding_ = Encoding::kUtf16Le;
      text = text::FromUtf16(std::string_view(bytes).substr(2), false);
    } else if (starts("\xFE\xFF", 2)) {
      doc.encoding_ = Encoding::kUtf16Be;
      text = text::FromUtf16(std::string_view(bytes).substr(2), true);
    } else if (starts("\xEF\xBB\xBF", 3)) {
      doc.encoding_ = Encoding::kUtf8Bom;
      text = text::FromUtf8(std::string_view(bytes).substr(3));
    } else {
      doc.encoding_ = Encoding::kUtf8;
      text = text::FromUtf8(bytes);
    }
    doc.lines_.clear();
    std::size_t begin = 0;
    for (std::size_t nl; (nl = text.find(L'\n', begin)) != std::wstring::npos; begin = nl + 1)
      doc.lines_.push_back(text.substr(begin, nl - begin));
    doc.lines_.push_back(text.substr(begin));
    std::size_t first = text.find(L'\n');
    doc.cr_ = first == std::wstring::npos || (first > 0 && text[first - 1] == L'\r');
    return doc;
  }

  // A file that is not there yet: UTF-16LE with a byte-order mark, CRLF line ends.
  static Document New() { return Document(); }

  std::string Serialize() const {
    std::wstring text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (i) text += L'\n';
      text += lines_[i];
    }
    switch (encoding_) {
      case Encoding::kUtf16Le: return "\xFF\xFE" + text::ToUtf16(text, false);
      case Encoding::kUtf16Be: return "\xFE\xFF" + text::ToUtf16(text, true);
      case Encoding::kUtf8Bom: return "\xEF\xBB\xBF" + text::ToUtf8(text);
      case Encoding::kUtf8: break;
    }
    return text::ToUtf8(text);
  }

  std::optional<std::wstring> Find(std::wstring_view section, std::wstring_view key) const {
    Place p = Locate(section, key);
    if (p.key == kNone) return std::nullopt;
    return std::wstring(Classify(Body(lines_[p.key])).value);
  }

  // False when the key already has this value.
  bool Set(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
    Place p = Locate(section, key);
    if (p.key != kNone) {
      std::wstring& line = lines_[p.key];
      std::wstring_view body = Body(line);
      LineInfo info = Classify(body);
      if (info.value == value) return false;
      std::wstring changed(body.substr(0, info.valueStart));
      changed += value;
      if (body.size() != line.size()) changed += L'\r';
      line = std::move(changed);
      return true;
    }
    std::wstring keyLine = std::wstring(key) + L"=" + std::wstring(value);
    if (p.section != kNone) {
      InsertLine((p.lastKey != kNone ? p.lastKey : p.section) + 1, keyLine);
    } else {
      InsertLine(lines_.size(), L"[" + std::wstring(section) + L"]");
      InsertLine(lines_.size(), keyLine);
    }
    return true;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Place {
    std::size_t section = kNone;  // header of the first section of that name
    std::size_t key = kNone;      // first line of the key in that section
    std::size_t lastKey = kNone;  // last key line of that section
  };

  static std::wstring_view Body(const std::wstring& line) {
    std::wstring_view body = line;
    if (!body.empty() && body.back() == L'\r') body.remove_suffix(1);
    return body;
  }

  Place Locate(std::wstring_view section, std::wstring_view key) const {
    Place p;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      LineInfo info = Classify(Body(lines_[i]));
      if (info.kind == LineInfo::kSection) {
        if (p.section != kNone) break;  // only the first section of the name counts
        if (SameName(info.name, section)) p.section = i;
      } else if (info.kind == LineInfo::kKey && p.section != kNone) {
        p.lastKey = i;
        if (p.key == kNone && SameName(info.name, key)) p.key = i;
      }
    }
    return p;
  }

  // Inserts a line before lines_[index]; an index past the end adds it after the file's last line.
  void InsertLine(std::size_t index, std::wstring line) {
    if (cr_) line += L'\r';
    if (index >= lines_.size()) {
      if (lines_.back().empty()) {
        index = lines_.size() - 1;
      } else {
        if (cr_) lines_.back() += L'\r';
        lines_.push_back(std::move(line));
        lines_.emplace_back();
        return;
      }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
  }

  Document() = default;

  Encoding encoding_ = Encoding::kUtf16Le;
  bool cr_ = true;  // line ends are CRLF
  std::vector<std::wstring> lines_{std::wstring()};
};

// A value in matching double or single quotes, without them.
std::wstring_view Unquote(std::wstring_view value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Blanks, an optional sign, decimal digits up to the first other character; modulo 2^32.
int ParseLeadingInt(std::wstring_view text) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<uint32_t>(text[i]) <= 0x20u) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  uint32_t total = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    total = total * 10u + static_cast<uint32_t>(text[i] - L'0');
  if (negative) total = 0u - total;
  return static_cast<int>(total);
}

enum class FileState { kRead, kMissing, kUnreadable };

FileState ReadFileBytes(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (st.type() == std::filesystem::file_type::not_found) return FileState::kMissing;
  if (ec || st.type() == std::filesystem::file_type::directory) return FileState::kUnreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileState::kUnreadable;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.bad() ? FileState::kUnreadable : FileState::kRead;
}

bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f'; }

std::wstring_view TrimBlanks(std::wstring_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::wstring DefaultString(std::wstring_view defaultValue, std::size_t bufferSize) {
  while (!defaultValue.empty() && defaultValue.back() == L' ') defaultValue.remove_suffix(1);
  return std::wstring(defaultValue.substr(0, bufferSize - 1));
}

int GetInt(const std::wstring& section, const std::wstring& key, int defaultValue,
           const std::wstring& file) {
  std::wstring text = GetString(section, key, std::wstring(), kIntBufferChars, file);
  return text.empty() ? defaultValue : ParseLeadingInt(text);
}

std::wstring GetString(const std::wstring& section, const std::wstring& key,
                       const std::wstring& defaultValue, std::size_t bufferSize,
                       const std::wstring& file) {
  std::optional<std::wstring> value;
  {
    std::lock_guard<std::mutex> lock(g_fileLock);
    std::string bytes;
    if (!file.empty() && ReadFileBytes(ToNativePath(file), bytes) == FileState::kRead)
      value = Document::Parse(bytes).Find(section, key);
  }
  if (!value) return DefaultString(defaultValue, bufferSize);
  return std::wstring(Unquote(*value).substr(0, bufferSize - 1));
}

bool WriteString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                 const std::wstring& file) {
  std::lock_guard<std::mutex> lock(g_fileLock);
  if (file.empty()) return false;
  std::filesystem::path path = ToNativePath(file);
  std::string bytes;
  FileState state = ReadFileBytes(path, bytes);
  if (state == FileState::kUnreadable) return false;  // never replace what could not be read
  Document doc = state == FileState::kRead ? Document::Parse(bytes) : Document::New();
  if (!doc.Set(section, key, value) && state == FileState::kRead) return true;
  return WriteFileBytes(path, doc.Serialize());
}

}  // namespace platform::ini
