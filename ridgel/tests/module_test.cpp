// The start count, the singleton and the dispatch of the adapter interface, over a scripted
// implementation.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qv_sim.h"
#include "ridgel/module.h"

namespace {

struct Script {
  int initResult = 0;
  int deinitResult = 0;
  bool throwOnVerify = false;
  int created = 0;
  int destroyed = 0;
  int inits = 0;
  int deinits = 0;
  std::vector<std::string> calls;
  int linesAtImageMatch = -1;
};

class ScriptedImpl : public ridgel::Impl {
 public:
  explicit ScriptedImpl(Script& s) : s_(s) { ++s_.created; }
  ~ScriptedImpl() override { ++s_.destroyed; }
  int Init() override { return ++s_.inits, s_.initResult; }
  int Deinit() override { return ++s_.deinits, s_.deinitResult; }
  int GetRidgelTemplate(RidgelCallback cb, void* user) override { return Call("template", cb, user, 11); }
  int StopGetRidgelTemplate() override { return Call("stop template", nullptr, nullptr, 12); }
  int GetRidgelTemplateData(char* b) override { return Call("template data", nullptr, b, 13); }
  int GetRidgelFeature(RidgelCallback cb, void* user) override { return Call("feature", cb, user, 14); }
  int StopGetRidgelFeature() override { return Call("stop feature", nullptr, nullptr, 15); }
  int GetRidgelFeatureData(char* b) override { return Call("feature data", nullptr, b, 16); }
  void* GetRidgelImage() override { return Call("image", nullptr, nullptr, 0), this; }
  int Verify(const char* t, const char* f) override {
    if (s_.throwOnVerify) throw std::runtime_error("matcher");
    return Call("verify", nullptr, t == f ? const_cast<char*>(t) : nullptr, 17);
  }
  int ImageMatch(const unsigned char* image, const char* f) override {
    s_.linesAtImageMatch = qvSim_LineCount();
    return Call("image match", nullptr, image ? const_cast<char*>(f) : nullptr, 18);
  }

 private:
  int Call(const char* name, RidgelCallback cb, void* arg, int result) {
    s_.calls.push_back(std::string(name) + (cb ? " cb" : "") + (arg ? " arg" : ""));
    return result;
  }
  Script& s_;
};

void PLATFORM_CDECL NoEvent(int, void*) {}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { qvSim_Reset(); }
  Script s;
  ridgel::Module module{[this] { return std::make_unique<ScriptedImpl>(s); }};
};

TEST_F(ModuleTest, CountsStartsAndEndsOnTheLastDeinit) {
  EXPECT_EQ(module.InitRidgel(), 0);
  EXPECT_EQ(module.InitRidgel(), 0);
  EXPECT_EQ(s.created, 1);
  EXPECT_EQ(module.DeinitRidgel(), 0);
  EXPECT_EQ(s.deinits, 0);
  EXPECT_TRUE(module.Started());
  EXPECT_EQ(module.DeinitRidgel(), 0);
  EXPECT_EQ(s.deinits, 1);
  EXPECT_EQ(s.destroyed, 1);
  EXPECT_EQ(module.DeinitRidgel(), -1);
  EXPECT_EQ(module.Count(), 0);
}

TEST_F(ModuleTest, RefusesEverythingBeforeTheStart) {
  char buffer[4] = {'a', 'b', 'c', 'd'};
  const unsigned char image[1] = {0};
  EXPECT_EQ(module.DeinitRidgel(), -1);
  EXPECT_EQ(module.GetRidgelTemplate(NoEvent, buffer), -1);
  EXPECT_EQ(module.StopGetRidgelTemplate(), -1);
  EXPECT_EQ(module.GetRidgelTemplateData(buffer), -1);
  EXPECT_EQ(module.GetRidgelFeature(NoEvent, buffer), -1);
  EXPECT_EQ(module.StopGetRidgelFeature(), -1);
  EXPECT_EQ(module.GetRidgelFeatureData(buffer), -1);
  EXPECT_EQ(module.GetRidgelImage(), nullptr);
  EXPECT_EQ(module.RidgelVerify(buffer, buffer), -1);
  EXPECT_EQ(module.RidgelImageMatch(image, buffer), -1);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(s.created, 0);
  EXPECT_EQ(qvSim_LineCount(), 0);  // not even the image match's trace
}

TEST_F(ModuleTest, AFailedStartUpLeavesNothingAndTheNextStartTriesAgain) {
  s.initResult = -1;
  EXPECT_EQ(module.InitRidgel(), -1);
  EXPECT_EQ(module.Count(), 0);
  EXPECT_FALSE(module.Started());
  EXPECT_EQ(s.destroyed, 1);
  s.initResult = 0;
  EXPECT_EQ(module.InitRidgel(), 0);
  EXPECT_EQ(s.created, 2);
  EXPECT_EQ(s.inits, 2);
  EXPECT_EQ(module.DeinitRidgel(), 0);
}

TEST_F(ModuleTest, AFailedShutDownKeepsTheCountAndTheSingleton) {
  ASSERT_EQ(module.InitRidgel(), 0);
  s.deinitResult = -1;
  EXPECT_EQ(module.DeinitRidgel(), -1);
  EXPECT_EQ(module.Count(), 1);
  EXPECT_TRUE(module.Started());
  EXPECT_EQ(s.destroyed, 0);
  s.deinitResult = 0;
  EXPECT_EQ(module.DeinitRidgel(), 0);
  EXPECT_EQ(s.destroyed, 1);
}

TEST_F(ModuleTest, HandsEachCallToItsOperationAndLetsNoExceptionOut) {
  ASSERT_EQ(module.InitRidgel(), 0);
  char buffer[1];
  const unsigned char image[1] = {0};
  EXPECT_EQ(module.GetRidgelTemplate(NoEvent, buffer), 11);
  EXPECT_EQ(module.StopGetRidgelTemplate(), 12);
  EXPECT_EQ(module.GetRidgelTemplateData(buffer), 13);
  EXPECT_EQ(module.GetRidgelFeature(nullptr, nullptr), 14);
  EXPECT_EQ(module.StopGetRidgelFeature(), 15);
  EXPECT_EQ(module.GetRidgelFeatureData(nullptr), 16);
  EXPECT_NE(module.GetRidgelImage(), nullptr);
  EXPECT_EQ(module.RidgelImageMatch(image, buffer), 18);
  EXPECT_EQ(s.calls, (std::vector<std::string>{"template cb arg", "stop template", "template data arg", "feature",
                                               "stop feature", "feature data", "image", "image match arg"}));
  s.throwOnVerify = true;
  EXPECT_EQ(module.RidgelVerify(buffer, buffer), -1);
  EXPECT_EQ(module.DeinitRidgel(), 0);
}

TEST_F(ModuleTest, TheImageMatchTraceComesBeforeTheMatch) {
  ASSERT_EQ(module.InitRidgel(), 0);
  const unsigned char image[1] = {0};
  char feature[1] = {0};
  module.RidgelImageMatch(image, feature);
  EXPECT_EQ(s.linesAtImageMatch, 1);
  ASSERT_EQ(qvSim_LineCount(), 1);
  int level = 0;
  char text[64];
  qvSim_Line(0, &level, text, sizeof text);
  EXPECT_EQ(level, 4);
  EXPECT_STREQ(text, "[RidgelImageMatch][what f*k3]");
  EXPECT_EQ(module.DeinitRidgel(), 0);
}

}  // namespace
