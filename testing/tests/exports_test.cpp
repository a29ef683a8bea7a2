// Every deliverable DLL exports exactly its documented names, undecorated, and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/module.h"
#include "testing/exports.h"

namespace {

struct Library {
  const char* baseName;
  std::vector<std::string> exports;  // sorted
};

const Library kLibraries[] = {
    {"Dactalg",
     {"FP_Begin", "FP_End", "FP_GenFeatureFromEmpty1", "FP_GenFeatureFromEmpty2", "FP_GetVersion"}},
};

TEST(Exports, EachLibraryExportsExactlyItsNames) {
  static int anchor;
  const auto folder = platform::ModulePathOf(&anchor).parent_path();
  for (const Library& lib : kLibraries) {
    const auto path = folder / platform::SharedLibraryFileName(lib.baseName);
    auto names = testing_support::ReadExportedNames(path);
    ASSERT_TRUE(names.has_value()) << path.string();
    EXPECT_EQ(*names, lib.exports) << lib.baseName;
  }
}

}  // namespace
