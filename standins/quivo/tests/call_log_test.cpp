#include <gtest/gtest.h>

#include "call_log.h"

namespace {

using quivo::CallText;
using quivo::Ptr;
using quivo::TextOf;

TEST(CallLog, FormatsNumbersPointersAndTexts) {
  EXPECT_EQ(CallText("F"), "F()");
  EXPECT_EQ(CallText("F", -1, 4294967295u), "F(-1, 4294967295)");
  EXPECT_EQ(CallText("F", Ptr{nullptr}, Ptr{reinterpret_cast<const void*>(0x1f0)}), "F(null, 0x1f0)");
  EXPECT_EQ(CallText("F", TextOf(nullptr), TextOf(L"")), "F(null, \"\")");
  EXPECT_EQ(CallText("F", TextOf(L"a\"b\\c\nd")), "F(\"a\\\"b\\\\c\\x0ad\")");
  const wchar_t zero[] = {L'x', L'\0', L'y'};
  EXPECT_EQ(CallText("F", quivo::Text{zero, 3}), "F(\"x\\x00y\")");
}

TEST(CallLog, WritesWideTextAsUtf8) {
  EXPECT_EQ(quivo::ToUtf8(L"\x9ad8\x62cd\x4eea", 3), "\xe9\xab\x98\xe6\x8b\x8d\xe4\xbb\xaa");
  EXPECT_EQ(quivo::ToUtf8(L"\u00e9", 1), "\xc3\xa9");
  const std::wstring emoji = L"\U0001F600";  // a surrogate pair where wchar_t has 16 bits
  EXPECT_EQ(quivo::ToUtf8(emoji.data(), emoji.size()), "\xf0\x9f\x98\x80");
  const wchar_t lone[] = {static_cast<wchar_t>(0xD800), L'a'};
  EXPECT_EQ(quivo::ToUtf8(lone, 2), "\xef\xbf\xbd" "a");
}

TEST(CallLog, ALineKeepsItsPlaceWhileCallsNestInsideIt) {
  quivo::CallLog log;
  const auto outer = log.Begin("Outer(1)");
  log.Note("-> Event(2)");
  const auto inner = log.Begin("Inner()");
  log.End(inner, "3");
  log.End(outer, "4");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Outer(1) = 4", "-> Event(2)", "Inner() = 3"}));
  const auto cut = log.Begin("Cut()");
  log.Clear();
  log.Begin("Next()");
  log.End(cut, "5");  // began before the clear: no line of it is left to finish
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Next()"}));
  std::string line;
  EXPECT_TRUE(log.Line(0, line));
  EXPECT_FALSE(log.Line(1, line));
  EXPECT_EQ(log.Count(), 1u);
}

}  // namespace
