// Pseudo-terminal pairs over the POSIX calls.  Mirrors win32/pseudo_terminal_win32.cpp.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pseudo_terminal.h"

namespace platform {

PseudoTerminal::~PseudoTerminal() {
  // A negative near_ means that no terminal is held.
  if (near_ >= 0) close(near_);
}

bool PseudoTerminal::Open(std::string& why) {
  near_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The far end can be opened by its path only after grantpt and unlockpt, in this order.
  if (near_ < 0 || grantpt(near_) != 0 || unlockpt(near_) != 0) {
    why = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  const char* name = ptsname(near_);
  if (!name) {
    why = "no name for the pseudo-terminal";
    return false;
  }
  // Copied at once, because ptsname returns a static buffer that a later call overwrites.
  path_ = name;
  // The near end passes bytes through untouched.
  termios t{};
  // Without raw mode the terminal would echo and translate line ends. A failure here does not fail
  // Open.
  if (tcgetattr(near_, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(near_, TCSANOW, &t);
  }
  return true;
}

// Loops because write may take only part of the data. On false, some bytes may already have gone
// out.
bool PseudoTerminal::Write(const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(near_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Returns whatever is there, up to size. A 0 stands for a time-out as well as for a failure.
size_t PseudoTerminal::Read(uint8_t* buffer, size_t size, uint32_t timeoutMs) {
  pollfd p{near_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeoutMs)) <= 0 || !(p.revents & POLLIN)) return 0;
  const ssize_t n = read(near_, buffer, size);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace platform
