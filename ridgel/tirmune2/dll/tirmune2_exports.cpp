// The exports of ridgel_tirmune2: one line each into the module state, which frames every call.
#include <filesystem>
#include <memory>

#include "platform/library_main.h"
#include "platform/module.h"
#include "ridgel.h"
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

extern "C" {

int PLATFORM_CDECL InitRidgel(void) { return TheModule().InitRidgel(); }
int PLATFORM_CDECL DeinitRidgel(void) { return TheModule().DeinitRidgel(); }
int PLATFORM_CDECL GetRidgelTemplate(RidgelCallback callback, void* user) {
  return TheModule().GetRidgelTemplate(callback, user);
}
int PLATFORM_CDECL StopGetRidgelTemplate(void) { return TheModule().StopGetRidgelTemplate(); }
int PLATFORM_CDECL GetRidgelTemplateData(char* buffer) { return TheModule().GetRidgelTemplateData(buffer); }
int PLATFORM_CDECL GetRidgelFeature(RidgelCallback callback, void* user) {
  return TheModule().GetRidgelFeature(callback, user);
}
int PLATFORM_CDECL StopGetRidgelFeature(void) { return TheModule().StopGetRidgelFeature(); }
int PLATFORM_CDECL GetRidgelFeatureData(char* buffer) { return TheModule().GetRidgelFeatureData(buffer); }
void* PLATFORM_CDECL GetRidgelImage(void) { return TheModule().GetRidgelImage(); }
int PLATFORM_CDECL RidgelVerify(const char* templateData, const char* featureData) {
  return TheModule().RidgelVerify(templateData, featureData);
}
int PLATFORM_CDECL RidgelImageMatch(const unsigned char* image, const char* featureData) {
  return TheModule().RidgelImageMatch(image, featureData);
}

}  // extern "C"
