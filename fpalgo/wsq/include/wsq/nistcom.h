// The NISTCOM comment: an ordered list of unique names with optional values, its text form of
// "name value" lines, the attributes the encoder states, and finding the comment in a stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wsq/bit_io.h"

namespace fpalgo {
namespace wsq {

// Names and values are NUL-terminated copies owned by the list; a value may be absent (nullptr).
struct FetList {
  int alloc;
  int num;
  char** names;
  char** values;
};

int allocfet_ret(FetList** fet, int capacity);
// Grows *fet to newCapacity entries; a missing list, or one of capacity 0, is allocated new.
int reallocfet_ret(FetList** fet, int newCapacity);
// Sets the value of name (value may be nullptr), appending the entry when the name is new.
int updatefet_ret(const char* name, const char* value, FetList* fet);
// 1 with *value a copy (nullptr for an entry without value) when name exists, 0 when it does not.
int lookupfet(char** value, const char* name, const FetList* fet);
// As lookupfet, but a missing name fails with -2.
int extractfet_ret(char** value, const char* name, const FetList* fet);
void free_fet(FetList* fet);

// "name value" per entry, lines joined by newlines (no final one).  Free *text with fpalgo::Release.
int fet2string(char** text, const FetList* fet);
// Parses the first `length` bytes of text (or up to a NUL before that).
int string2fet(FetList** fet, const char* text, size_t length);

constexpr int kNistcomPrefixLength = 8;   // "NIST_COM"
bool IsNistcomText(const char* text, size_t length);

// Sets the encoder's attributes on *fet, creating the list when *fet is nullptr.
int add_wsq_nistcom(FetList** fet, int width, int height, int depth, int ppi, int lossy,
                    float bitrate);
// The NISTCOM COM segment and, for a comment that is not NISTCOM text, a second COM segment.
int putc_nistcom(const char* comment, int width, int height, int depth, int ppi, int lossy,
                 float bitrate, OutputBuffer& out);
// *fet receives the parsed NISTCOM comment met before the first block, or nullptr when none.
int getc_nistcom(FetList** fet, const uint8_t* data, size_t length);
// The PPI of the NISTCOM comment, -1 without comment or value; -2 when the comment lacks PPI.
int getc_ppi(int* ppi, const uint8_t* data, size_t length);

// Owns a list for the span of a scope.
class FetListOwner {
 public:
  explicit FetListOwner(FetList* fet = nullptr) : fet_(fet) {}
  ~FetListOwner() { free_fet(fet_); }
  FetListOwner(const FetListOwner&) = delete;
  FetListOwner& operator=(const FetListOwner&) = delete;
  FetList** out() { return &fet_; }
  FetList* get() const { return fet_; }
  FetList* release() {
    FetList* f = fet_;
    fet_ = nullptr;
    return f;
  }

 private:
  FetList* fet_;
};

}  // namespace wsq
}  // namespace fpalgo
