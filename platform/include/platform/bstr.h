// BSTR: the length-prefixed wide string of the Windows automation interfaces.  A BSTR points at
// its first character; the 32-bit byte length of the text sits in the four bytes before it and a
// zero character follows the text.  On Windows these come from the system's string allocator
// (oleaut32), so any module of the process may free one that another allocated; elsewhere the same
// layout is built on the C heap, which one process also shares between its modules.
#pragma once

#include <cstdint>

namespace platform {

using Bstr = wchar_t*;

// A new BSTR holding a copy of the zero-terminated text; nullptr for a null text or when no
// memory can be had.
Bstr AllocBstr(const wchar_t* text);
// A new BSTR of length characters copied from chars (which may hold zeros); chars may be null, then
// the characters are zero.  nullptr when no memory can be had or the length does not fit a BSTR.
Bstr AllocBstrLen(const wchar_t* chars, uint32_t length);
// Frees a BSTR made by either call; nullptr is allowed.
void FreeBstr(Bstr bstr);
// Number of characters, from the prefix; 0 for nullptr.
uint32_t BstrLength(const wchar_t* bstr);

}  // namespace platform
