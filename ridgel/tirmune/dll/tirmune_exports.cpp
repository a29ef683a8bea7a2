// The exports of ridgel_tirmune: one line each into the module state, which frames every call.
#include <memory>

#include "platform/library_main.h"
#include "ridgel/exports.h"
#include "ridgel/module.h"
#include "tirmune/impl.h"

namespace {

ridgel::Module& TheModule() {
  static ridgel::Module module([] { return std::make_unique<tirmune::QVXridgelImpl>(); });
  return module;
}

bool Attach() { return true; }
void Detach() {}

}  // namespace

PLATFORM_LIBRARY_MAIN(Attach, Detach)

RIDGEL_SHARED_EXPORTS(TheModule)
