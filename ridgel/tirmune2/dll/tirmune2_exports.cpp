// The exports of ridgel_tirmune2: one line each into the module state, which frames every call.
#include <filesystem>
#include <memory>

#include "platform/library_main.h"
#include "platform/module.h"
#include "ridgel/exports.h"
#include "ridgel/module.h"
#include "tirmune2/impl2.h"

namespace {

// The folder of this library's own file, from its whole wide path; empty when the path cannot be
// read whole or names no folder.
std::filesystem::path OwnFolder() {
  static const int anchor = 0;
  const std::filesystem::path self = platform::ModulePathOf(&anchor);
  return self.has_parent_path() ? self.parent_path() : std::filesystem::path();
}

ridgel::Module& TheModule() {
  static ridgel::Module module([] { return std::make_unique<tirmune2::QVXridgelImpl2>(OwnFolder()); });
  return module;
}

bool Attach() { return true; }
void Detach() {}

}  // namespace

PLATFORM_LIBRARY_MAIN(Attach, Detach)

RIDGEL_SHARED_EXPORTS(TheModule)

extern "C" int PLATFORM_CDECL RidgelImageMatch(const unsigned char* image, const char* featureData) {
  return TheModule().RidgelImageMatch(image, featureData);
}
