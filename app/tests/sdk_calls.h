// What the stand-in camera SDK saw, for the dialog tests: its call log as lines and as names.
#pragma once

#include <string>
#include <vector>

#include "quivo_sim.h"

namespace vistrel_test {

// "Name(arg, ...) = result" per call since the log was cleared; "-> DeviceEvent(...)" for callbacks.
inline std::vector<std::string> CallLines() {
  std::vector<std::string> lines;
  char line[512];
  for (int i = 0; i < QuivoSim_CallCount(); ++i) {
    QuivoSim_GetCall(i, line, sizeof line);
    lines.push_back(line);
  }
  return lines;
}

inline std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (const std::string& s : CallLines()) names.push_back(s.substr(0, s.find('(')));
  return names;
}

}  // namespace vistrel_test
