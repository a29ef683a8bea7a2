#include <gtest/gtest.h>

#include <cstring>

#include "platform/bstr.h"

namespace {

TEST(Bstr, HoldsItsTextWithTheByteLengthBeforeItAndAZeroAfter) {
  platform::Bstr b = platform::AllocBstr(L"Abc");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(platform::BstrLength(b), 3u);
  EXPECT_EQ(std::wstring(b), L"Abc");
  EXPECT_EQ(b[3], L'\0');
  uint32_t prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(b) - 4, 4);
  EXPECT_EQ(prefix, 3u * sizeof(wchar_t));
  platform::FreeBstr(b);
}

TEST(Bstr, CountedTextKeepsInnerZerosAndNullsAreHarmless) {
  const wchar_t chars[] = {L'x', L'\0', L'y'};
  platform::Bstr b = platform::AllocBstrLen(chars, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(platform::BstrLength(b), 3u);
  EXPECT_EQ(b[2], L'y');
  platform::FreeBstr(b);

  platform::Bstr zeros = platform::AllocBstrLen(nullptr, 2);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(platform::BstrLength(zeros), 2u);
  EXPECT_EQ(zeros[0], L'\0');
  platform::FreeBstr(zeros);

  platform::Bstr empty = platform::AllocBstr(L"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(platform::BstrLength(empty), 0u);
  platform::FreeBstr(empty);

  EXPECT_EQ(platform::AllocBstr(nullptr), nullptr);
  EXPECT_EQ(platform::BstrLength(nullptr), 0u);
  EXPECT_EQ(platform::AllocBstrLen(L"x", 0x7FFFFFFFu), nullptr);  // byte length beyond 32 bits
  platform::FreeBstr(nullptr);
}

}  // namespace
