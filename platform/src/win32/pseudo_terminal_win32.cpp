// Windows has no pseudo-terminals.  Mirrors posix/pseudo_terminal_posix.cpp.
#include "platform/pseudo_terminal.h"

namespace platform {

PseudoTerminal::~PseudoTerminal() = default;

bool PseudoTerminal::Open(std::string& why) {
  why = "Windows has no pseudo-terminals";
  return false;
}

bool PseudoTerminal::Write(const uint8_t*, size_t) { return false; }

size_t PseudoTerminal::Read(uint8_t*, size_t, uint32_t) { return 0; }

}  // namespace platform
