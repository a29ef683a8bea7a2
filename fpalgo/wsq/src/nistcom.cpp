/*
 * Keeps lists of name and value strings, converts them to and from the text of a NIST_COM comment,
 * and writes or finds such comments in a WSQ stream. Insertions go through updatefet_ret, which
 * replaces the value of a name already present, so names stay unique and keep their first
 * position. A list owns its strings, and lookups hand out copies that the caller must release.
 * When writing, the image's properties are merged into the caller's list, if there is one, before
 * it becomes text; when reading, the search ends at the first coded block.
 */
#include "wsq/nistcom.h"

#include <cstdio>
#include <cstring>

#include "fpalgo/alloc.h"
#include "wsq/diagnostics.h"
#include "wsq/segments.h"
#include "wsq/text.h"

namespace fpalgo {
namespace wsq {
namespace {

int FindEntry(const char* name, const FetList* fet) {
  for (int i = 0; i < fet->num; ++i) {
    if (std::strcmp(fet->names[i], name) == 0) return i;
  }
  return -1;
}

int UpdateNumber(const char* name, int value, FetList* fet) {
  // The longest 32-bit value, -2147483648, needs 11 characters and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return updatefet_ret(name, text, fet);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int allocfet_ret(FetList** fet, int capacity) {
  if (capacity < 0) capacity = 0;
  FetList* list = static_cast<FetList*>(AllocateZeroed(sizeof(FetList)));
  if (!list) {
    Report("ERROR : allocfet_ret : malloc : fet\n");
    return -2;
  }
  list->names = static_cast<char**>(AllocateZeroed(sizeof(char*) * static_cast<size_t>(capacity)));
  if (!list->names) {
    Release(list);
    Report("ERROR : allocfet_ret : calloc : fet->names\n");
    return -3;
  }
  list->values = static_cast<char**>(AllocateZeroed(sizeof(char*) * static_cast<size_t>(capacity)));
  if (!list->values) {
    Release(list->names);
    Release(list);
    Report("ERROR : allocfet_ret : calloc : fet->values\n");
    return -4;
  }
  list->alloc = capacity;
  list->num = 0;
  *fet = list;
  return 0;
}

// Grows only; a capacity not above the present one changes nothing. Because the FetList itself
// does not move, updatefet_ret can pass the address of a local pointer and go on using its own.
int reallocfet_ret(FetList** fet, int newCapacity) {
  if (!*fet) return allocfet_ret(fet, newCapacity);
  FetList* list = *fet;
  if (newCapacity <= list->alloc) return 0;
  // The list keeps its identity; only its arrays move.
  const size_t bytes = sizeof(char*) * static_cast<size_t>(newCapacity);
  char** names = static_cast<char**>(AllocateZeroed(bytes));
  if (!names) {
    Report("ERROR : reallocfet_ret : realloc : fet->names\n");
    return -2;
  }
  // Both new arrays exist before either old one is released, so a failed allocation leaves the
  // list as it was.
  char** values = static_cast<char**>(AllocateZeroed(bytes));
  if (!values) {
    Release(names);
    Report("ERROR : reallocfet_ret : realloc : fet->values");
    return -3;
  }
  if (list->num > 0) {
    std::memcpy(names, list->names, sizeof(char*) * static_cast<size_t>(list->num));
    std::memcpy(values, list->values, sizeof(char*) * static_cast<size_t>(list->num));
  }
  Release(list->names);
  Release(list->values);
  list->names = names;
  list->values = values;
  list->alloc = newCapacity;
  return 0;
}

// Adds the pair or replaces the value of an existing name. A null value is kept as null, meaning a
// name without value.
int updatefet_ret(const char* name, const char* value, FetList* fet) {
  const int i = FindEntry(name, fet);
  if (i >= 0) {
    char* copy = nullptr;
    if (value && !(copy = DuplicateString(value))) {
      Report("ERROR : updatefet_ret : strdup : fet->values[]\n");
      return -2;
    }
    // The old value goes only after the copy has succeeded, so a failure keeps the entry intact,
    // and value may even point to the string being replaced.
    Release(fet->values[i]);
    fet->values[i] = copy;
    return 0;
  }
  if (fet->num >= fet->alloc) {
    // Grows by a tenth, but by at least 10 entries: 6 becomes 16, 100 becomes 110 and 250 becomes
    // 275.
    const int step = fet->alloc / 10 >= 10 ? fet->alloc / 10 : 10;
    FetList* grown = fet;
    if (int ret = reallocfet_ret(&grown, fet->alloc + step)) return ret;
  }
  char* nameCopy = DuplicateString(name);
  if (!nameCopy) {
    Report("ERROR : updatefet_ret : strdup : fet->names[]\n");
    return -3;
  }
  char* valueCopy = nullptr;
  if (value && !(valueCopy = DuplicateString(value))) {
    Release(nameCopy);
    Report("ERROR : updatefet_ret : strdup : fet->values[]\n");
    return -4;
  }
  fet->names[fet->num] = nameCopy;
  fet->values[fet->num] = valueCopy;
  // Counted only when both copies exist, so free_fet and the searches never meet half an entry.
  ++fet->num;
  return 0;
}

// Returns 1 if the name is found, 0 if not, leaving value untouched, and a negative code if
// copying fails. A name without value counts as found and yields null.
int lookupfet(char** value, const char* name, const FetList* fet) {
  const int i = FindEntry(name, fet);
  if (i < 0) return 0;
  char* copy = nullptr;
  if (fet->values[i] && !(copy = DuplicateString(fet->values[i]))) {
    Report("ERROR : lookupfet : strdup : value\n");
    return -2;
  }
  *value = copy;
  return 1;
}

// Unlike lookupfet, treats an absent name as an error, and returns 0 on success.
int extractfet_ret(char** value, const char* name, const FetList* fet) {
  const int i = FindEntry(name, fet);
  if (i < 0) {
    Report("ERROR : extractfet_ret : feature %s not found\n", name);
    return -2;
  }
  char* copy = nullptr;
  if (fet->values[i] && !(copy = DuplicateString(fet->values[i]))) {
    Report("ERROR : extractfet_ret : strdup : value\n");
    return -3;
  }
  *value = copy;
  return 0;
}

void free_fet(FetList* fet) {
  if (!fet) return;
  for (int i = 0; i < fet->num; ++i) {
    Release(fet->names[i]);
    Release(fet->values[i]);
  }
  Release(fet->names);
  Release(fet->values);
  Release(fet);
}

int fet2string(char** text, const FetList* fet) {
  size_t size = 1;
  for (int i = 0; i < fet->num; ++i) {
    // The 2 covers the blank after the name and the newline after the value. For PPI with 500 that
    // is 3 + 2 + 3 = 8 bytes, plus the one for the terminator.
    size += std::strlen(fet->names[i]) + 2 + (fet->values[i] ? std::strlen(fet->values[i]) : 0);
  }
  char* str = static_cast<char*>(AllocateZeroed(size));
  if (!str) {
    Report("ERROR : fet2string : malloc : str\n");
    return -2;
  }
  size_t at = 0;
  for (int i = 0; i < fet->num; ++i) {
    // An entry without value is written as its name and a blank.
    const char* parts[2] = {fet->names[i], fet->values[i] ? fet->values[i] : ""};
    // The blank is needed even when there is no value, because string2fet ends a name only at a
    // blank or tab; without it the name would run on into the next line.
    for (int p = 0; p < 2; ++p) {
      const size_t n = std::strlen(parts[p]);
      std::memcpy(str + at, parts[p], n);
      at += n;
      str[at++] = p == 0 ? ' ' : '\n';
    }
  }
  if (at > 0) --at;  // no newline after the last value
  str[at] = '\0';
  *text = str;
  return 0;
}

// Each entry is a name, blanks or tabs, then a value up to the end of the line, which may itself
// contain blanks. Reading stops at length or at a zero byte, and a repeated name keeps its last
// value. The result is stored in fet only when the whole text has been parsed.
int string2fet(FetList** fet, const char* text, size_t length) {
  const char* end = text;
  while (static_cast<size_t>(end - text) < length && *end != '\0') ++end;
  FetListOwner list;
  if (int ret = allocfet_ret(list.out(), 100)) return ret;
  const char* p = text;
  Text name, value;
  while (p < end) {
    name.Clear();
    value.Clear();
    const char* s = p;
    while (p < end && !IsBlank(*p)) ++p;
    // Separators are skipped after each value, so this can only happen when the text starts with a
    // blank or tab.
    if (p == s) {
      Report("ERROR : string2fet : empty name string found\n");
      return -2;
    }
    if (!name.Append(s, static_cast<size_t>(p - s))) {
      Report("ERROR : string2fet : malloc : name\n");
      return -2;
    }
    while (p < end && IsBlank(*p)) ++p;
    s = p;
    while (p < end && *p != '\n') ++p;
    if (!value.Append(s, static_cast<size_t>(p - s))) {
      Report("ERROR : string2fet : malloc : value\n");
      return -2;
    }
    while (p < end && (IsBlank(*p) || *p == '\n')) ++p;
    if (int ret = updatefet_ret(name.c_str(), value.empty() ? nullptr : value.c_str(), list.get())) {
      return ret;
    }
  }
  *fet = list.release();
  return 0;
}

bool IsNistcomText(const char* text, size_t length) {
  // The length is tested first so that memcmp does not read past a short text.
  return length >= kNistcomPrefixLength && std::memcmp(text, "NIST_COM", kNistcomPrefixLength) == 0;
}

int add_wsq_nistcom(FetList** fet, int width, int height, int depth, int ppi, int lossy,
                    float bitrate) {
  FetListOwner created;
  if (!*fet) {
    if (int ret = allocfet_ret(created.out(), 6)) return ret;
    // NIST_COM goes in first, so it also leads the text from fet2string, where IsNistcomText looks
    // for it.
    if (int ret = updatefet_ret("NIST_COM", "6", created.get())) return ret;
  }
  // A list passed in is updated in place, and keeps the changes made before a failure; a new one
  // reaches the caller only on success.
  FetList* list = *fet ? *fet : created.get();
  char rate[64];
  FormatFixed(bitrate, rate, sizeof rate);
  int ret = 0;
  if (!ret) ret = UpdateNumber("PIX_WIDTH", width, list);
  if (!ret) ret = UpdateNumber("PIX_HEIGHT", height, list);
  if (!ret) ret = UpdateNumber("PIX_DEPTH", depth, list);
  if (!ret) ret = UpdateNumber("PPI", ppi, list);
  if (!ret) ret = UpdateNumber("LOSSY", lossy, list);
  if (!ret) ret = UpdateNumber("NIST_COM", list->num, list);
  if (!ret) ret = updatefet_ret("COLORSPACE", "GRAY", list);
  if (!ret) ret = updatefet_ret("COMPRESSION", "WSQ", list);
  if (!ret) ret = updatefet_ret("WSQ_BITRATE", rate, list);
  // The value is the number of entries, itself included, so it must be set again after the last
  // additions. A new list holds 6 entries at the first update and 9 here.
  if (!ret) ret = UpdateNumber("NIST_COM", list->num, list);
  if (ret) return ret;
  if (!*fet) *fet = created.release();
  return 0;
}

// A comment that begins as NIST_COM text is merged into the list, where the arguments override its
// own entries, such as PPI. Other text follows unchanged in a comment segment of its own.
int putc_nistcom(const char* comment, int width, int height, int depth, int ppi, int lossy,
                 float bitrate, OutputBuffer& out) {
  FetListOwner list;
  const char* general = nullptr;
  if (comment && comment[0] != '\0') {
    const size_t n = std::strlen(comment);
    if (IsNistcomText(comment, n)) {
      if (int ret = string2fet(list.out(), comment, n)) return ret;
    } else {
      general = comment;
    }
  }
  if (int ret = add_wsq_nistcom(list.out(), width, height, depth, ppi, lossy, bitrate)) return ret;
  char* text = nullptr;
  if (int ret = fet2string(&text, list.get())) return ret;
  int ret = putc_comment(COM_WSQ, text, static_cast<int>(std::strlen(text)), out);
  Release(text);
  if (ret) return ret;
  if (general) return putc_comment(COM_WSQ, general, static_cast<int>(std::strlen(general)), out);
  return 0;
}

// Returns 0 with a null list when there is no such comment before the first block or the end
// marker.
int getc_nistcom(FetList** fet, const uint8_t* data, size_t length) {
  *fet = nullptr;
  InputCursor in = MakeCursor(data, length);
  uint16_t marker;
  if (int ret = getc_marker_wsq(&marker, MarkerSet::kSoi, in)) return ret;
  for (;;) {
    if (int ret = getc_marker_wsq(&marker, MarkerSet::kAny, in)) return ret;
    // No comment before the first block; an end marker carries no segment to skip either.
    if (marker == SOB_WSQ || marker == EOI_WSQ) return 0;
    if (marker == COM_WSQ && in.remaining() >= 2 + kNistcomPrefixLength) {
      // The length is only peeked at, leaving the cursor in place for getc_comment or the skip
      // below. It includes its own two bytes: 0x00 0x2A means 42, so 40 bytes of text.
      const size_t segment = (static_cast<size_t>(in.cur[0]) << 8) | in.cur[1];
      if (segment >= 2 + kNistcomPrefixLength &&
          IsNistcomText(reinterpret_cast<const char*>(in.cur + 2), kNistcomPrefixLength)) {
        Text text;
        if (int ret = getc_comment(text, in)) return ret;
        return string2fet(fet, text.c_str(), text.size());
      }
    }
    if (int ret = getc_skip_marker_segment(marker, in)) return ret;
  }
}

// Gives -1 when there is no NIST_COM comment or its PPI has no value, but fails when the comment
// lacks a PPI entry altogether.
int getc_ppi(int* ppi, const uint8_t* data, size_t length) {
  FetListOwner list;
  if (int ret = getc_nistcom(list.out(), data, length)) return ret;
  if (!list.get()) {
    *ppi = -1;
    return 0;
  }
  char* value = nullptr;
  if (int ret = extractfet_ret(&value, "PPI", list.get())) return ret;
  *ppi = value ? ParseDecimalSaturating(value) : -1;
  Release(value);
  return 0;
}

}  // namespace wsq
}  // namespace fpalgo
