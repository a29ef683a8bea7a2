/*
 * Checks the name and value lists that the codec keeps in comment segments: parsing text into a
 * list, changing and searching it, printing it back, and writing or finding it in a stream. Most
 * tests parse a short text, run one operation and compare the entries, the exact bytes or the
 * return code. A CapturedMessages in scope collects the error lines where their wording matters.
 * The allocation failure setting and the numeric locale outlive a single call, so the tests that
 * change them set them back before they go on.
 */
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "fpalgo/alloc.h"
#include "messages.h"
#include "wsq/diagnostics.h"
#include "wsq/nistcom.h"
#include "wsq/segments.h"
#include "wsq_fixtures.h"

namespace {

using namespace fpalgo::wsq;
using Bytes = std::vector<uint8_t>;

// The 120 characters include no final newline. The leading 9 counts every entry, the NIST_COM line
// itself included.
const char kRatio10Text[] =
    "NIST_COM 9\nPIX_WIDTH 256\nPIX_HEIGHT 360\nPIX_DEPTH 8\nPPI 500\nLOSSY 1\nCOLORSPACE GRAY\n"
    "COMPRESSION WSQ\nWSQ_BITRATE 1.125000";

using wsq_test::Writer;

std::vector<std::pair<std::string, std::string>> Entries(const FetList* fet) {
  std::vector<std::pair<std::string, std::string>> e;
  for (int i = 0; i < fet->num; ++i) e.emplace_back(fet->names[i], fet->values[i] ? fet->values[i] : "<none>");
  return e;
}

// The caller owns the list and hands it to a FetListOwner. A failed parse is recorded without
// stopping the test, since an ASSERT cannot return from a function with a result.
FetList* Parse(const std::string& text) {
  FetList* fet = nullptr;
  EXPECT_EQ(string2fet(&fet, text.data(), text.size()), 0) << text;
  return fet;
}

TEST(Nistcom, EncoderCommentsAtRatio10) {
  Writer w;
  ASSERT_EQ(putc_nistcom("Pelnox", 256, 360, 8, 500, 1, static_cast<float>(11.25 / 10), w.out), 0);
  // The explicit sizes 4 and 10 are needed because the zero byte in each header would end a C
  // string. The segment length counts its own two bytes but not the marker: 120 + 2 = 0x7A, and 6
  // + 2 = 8 for the caller's text.
  const std::string expected = std::string("\xFF\xA8\x00\x7A", 4) + kRatio10Text +
                               std::string("\xFF\xA8\x00\x08" "Pelnox", 10);
  EXPECT_EQ(std::strlen(kRatio10Text), 120u);
  const Bytes b = w.bytes();
  EXPECT_EQ(std::string(b.begin(), b.end()), expected);
}

TEST(Nistcom, CallerNistcomTextIsMergedIntoOneComment) {
  Writer w;
  // The caller's count is recomputed, not kept: its 2 entries and the encoder's 8 attributes
  // besides NIST_COM give 10.
  ASSERT_EQ(putc_nistcom("NIST_COM 2\nFOO bar", 256, 360, 8, 500, 1, 1.125f, w.out), 0);
  const Bytes b = w.bytes();
  ASSERT_GT(b.size(), 4u);
  // Big-endian length after the two marker bytes. It leaves out the marker, so a lone segment
  // fills the buffer with length + 2 bytes, and a second comment would make it longer.
  const size_t length = (static_cast<size_t>(b[2]) << 8) | b[3];
  ASSERT_EQ(b.size(), length + 2) << "a single COM segment";
  const std::string text(b.begin() + 4, b.end());
  EXPECT_EQ(text,
            "NIST_COM 10\nFOO bar\nPIX_WIDTH 256\nPIX_HEIGHT 360\nPIX_DEPTH 8\nPPI 500\nLOSSY 1\n"
            "COLORSPACE GRAY\nCOMPRESSION WSQ\nWSQ_BITRATE 1.125000");

  // The caller's own values of the encoder's attributes give way; its order stays.
  Writer w2;
  // PPI is already in the list, so its value is replaced in place, ahead of ZED, and only 7
  // attributes are appended: 3 + 7 = 10.
  ASSERT_EQ(putc_nistcom("NIST_COM 3\nPPI 1000\nZED 1", 10, 20, 8, 500, 1, 2.5f, w2.out), 0);
  const Bytes b2 = w2.bytes();
  EXPECT_EQ(std::string(b2.begin() + 4, b2.end()),
            "NIST_COM 10\nPPI 500\nZED 1\nPIX_WIDTH 10\nPIX_HEIGHT 20\nPIX_DEPTH 8\nLOSSY 1\n"
            "COLORSPACE GRAY\nCOMPRESSION WSQ\nWSQ_BITRATE 2.500000");
}

TEST(Nistcom, NoCallerCommentWritesOnlyTheNistcomSegment) {
  // A null comment and an empty one behave alike: 4 header bytes and the 120 characters, with no
  // empty second segment.
  for (const char* comment : {static_cast<const char*>(nullptr), ""}) {
    Writer w;
    ASSERT_EQ(putc_nistcom(comment, 256, 360, 8, 500, 1, 1.125f, w.out), 0);
    EXPECT_EQ(w.out.length, 4 + 120);
  }
}

TEST(Nistcom, ParsingNamesAndValues) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  // Spaces and tabs after a name are skipped, while a value runs to the end of its line and keeps
  // inner spaces, as in "2 3". A repeated name overwrites the earlier value in its old position,
  // and blank lines between entries add nothing.
  const Case cases[] = {
      {"A 1\n\nB\t 2 3", {{"A", "1"}, {"B", "2 3"}}},
      {"A 1\nB 2\nA 3", {{"A", "3"}, {"B", "2"}}},
      {"EMPTY\nX y", {{"EMPTY\nX", "y"}}},  // a newline does not end a name
      {"LONE", {{"LONE", "<none>"}}},
      {"A 1\n \t\n\nB 2\n\n", {{"A", "1"}, {"B", "2"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    FetListOwner fet(Parse(c.text));
    ASSERT_NE(fet.get(), nullptr) << c.text;
    EXPECT_EQ(Entries(fet.get()), c.entries) << c.text;
  }
  // Lengths in the thousands must come back whole, so a fixed-size buffer or a cut at some limit
  // would show here.
  const std::string longName(5000, 'N'), longValue(9000, 'v');
  FetListOwner big(Parse(longName + " " + longValue));
  ASSERT_EQ(big.get()->num, 1);
  EXPECT_EQ(std::string(big.get()->names[0]), longName);
  EXPECT_EQ(std::string(big.get()->values[0]), longValue);
}

// Blanks are skipped only after an entry. At the very start of the text a space or tab ends a name
// of no characters, which is an error.
TEST(Nistcom, EmptyNamesAreRefused) {
  for (const std::string text : {" A 1", "\tA 1", " "}) {
    FetList* fet = reinterpret_cast<FetList*>(1);
    CapturedMessages messages;
    EXPECT_EQ(string2fet(&fet, text.data(), text.size()), -2) << text;
    EXPECT_EQ(messages.text(), "ERROR : string2fet : empty name string found\n");
  }
}

TEST(Nistcom, TextFormRoundTrips) {
  FetListOwner fet(Parse("NIST_COM 3\nNAME some value\nOTHER x"));
  char* text = nullptr;
  ASSERT_EQ(fet2string(&text, fet.get()), 0);
  EXPECT_STREQ(text, "NIST_COM 3\nNAME some value\nOTHER x");
  // Parsing the printed text again must give the same entries, so no separator may be lost or
  // doubled on the way.
  FetListOwner again(Parse(text));
  EXPECT_EQ(Entries(again.get()), Entries(fet.get()));
  fpalgo::Release(text);
}

TEST(Nistcom, ListsGrowByATenthOrByTen) {
  FetListOwner parsed(Parse("A 1"));
  EXPECT_EQ(parsed.get()->alloc, 100);
  // Together with A, the 99 new names fill the 100 slots exactly, and the list must not grow yet.
  // The next name needs slot 101 and adds a tenth of 100, giving 110.
  for (int i = 1; i < 100; ++i) ASSERT_EQ(updatefet_ret(("N" + std::to_string(i)).c_str(), "v", parsed.get()), 0);
  EXPECT_EQ(parsed.get()->alloc, 100);
  ASSERT_EQ(updatefet_ret("ONE_MORE", nullptr, parsed.get()), 0);
  EXPECT_EQ(parsed.get()->num, 101);
  EXPECT_EQ(parsed.get()->alloc, 110);

  FetListOwner fresh;
  ASSERT_EQ(add_wsq_nistcom(fresh.out(), 256, 360, 8, 500, 1, 1.125f), 0);
  EXPECT_EQ(fresh.get()->alloc, 16);
  EXPECT_EQ(fresh.get()->num, 9);
}

// A found name returns 1 even if it has no value, so callers must check the pointer as well as the
// code. The value handed out is released by the caller. Names are case-sensitive, and a missing
// one is a plain 0 for lookupfet but an error for extractfet_ret.
TEST(Nistcom, LookupAndExtract) {
  FetListOwner fet(Parse("A 1\nB"));
  char* value = nullptr;
  EXPECT_EQ(lookupfet(&value, "A", fet.get()), 1);
  EXPECT_STREQ(value, "1");
  fpalgo::Release(value);
  // A non-null start value shows that the call itself writes the null for an entry without a
  // value.
  value = reinterpret_cast<char*>(1);
  EXPECT_EQ(lookupfet(&value, "B", fet.get()), 1);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(lookupfet(&value, "a", fet.get()), 0);
  CapturedMessages messages;
  EXPECT_EQ(extractfet_ret(&value, "PPI", fet.get()), -2);
  EXPECT_EQ(messages.text(), "ERROR : extractfet_ret : feature PPI not found\n");
}

// SOI, then the given segments.
Bytes Stream(const std::vector<Bytes>& segments) {
  Bytes s = {0xFF, 0xA0};
  for (const Bytes& seg : segments) s.insert(s.end(), seg.begin(), seg.end());
  return s;
}

Bytes Comment(const std::string& text) {
  Writer w;
  EXPECT_EQ(putc_comment(COM_WSQ, text.data(), static_cast<int>(text.size()), w.out), 0);
  return w.bytes();
}

// The length 3 covers itself and one byte, so 0x12 and 0x34 lie after the header, where the data
// of the block would be.
const Bytes kSob = {0xFF, 0xA3, 0x00, 0x03, 0x00, 0x12, 0x34};
const Bytes kEoi = {0xFF, 0xA1};
const Bytes kUnknown = {0xFF, 0xA7, 0x00, 0x05, 1, 2, 3};

TEST(Nistcom, ResolutionOfAStream) {
  struct Case {
    const char* name;
    Bytes stream;
    int code;
    int ppi;
  };
  // The search ends at the first block or at the end marker. Finding no list, or a PPI without a
  // value, is no error and gives -1, whereas a list that lacks PPI gives -2. Numbers beyond the
  // range of int are clamped to its limits, and text that is no number reads as 0.
  const Case cases[] = {
      {"ppi 1000", Stream({Comment("NIST_COM 2\nPPI 1000"), kSob, kEoi}), 0, 1000},
      {"after other segments", Stream({Comment("hello"), kUnknown, Comment("NIST_COM 2\nPPI 333"), kSob}), 0, 333},
      {"no comment", Stream({Comment("Pelnox"), kSob, kEoi}), 0, -1},
      {"only after the first block", Stream({kSob, Comment("NIST_COM 2\nPPI 1000"), kEoi}), 0, -1},
      {"end before any block", Stream({kEoi}), 0, -1},
      {"ppi without value", Stream({Comment("NIST_COM 2\nPPI"), kSob}), 0, -1},
      {"ppi saturates high", Stream({Comment("NIST_COM 2\nPPI 99999999999999"), kSob}), 0, INT_MAX},
      {"ppi saturates low", Stream({Comment("NIST_COM 2\nPPI -99999999999999"), kSob}), 0, INT_MIN},
      {"ppi not a number", Stream({Comment("NIST_COM 2\nPPI abc"), kSob}), 0, 0},
      {"no ppi entry", Stream({Comment("NIST_COM 1"), kSob}), -2, 7},
      {"no SOI", Bytes{0xFF, 0xA8, 0x00, 0x02}, -88, 7},
  };
  for (const Case& c : cases) {
    // The preset 7 is the expected value of the two failing cases: on an error the caller's
    // variable stays untouched.
    int ppi = 7;
    CapturedMessages messages;
    EXPECT_EQ(getc_ppi(&ppi, c.stream.data(), c.stream.size()), c.code) << c.name;
    EXPECT_EQ(ppi, c.ppi) << c.name;
  }
}

TEST(Nistcom, EncoderCommentIsFoundAgain) {
  Writer w;
  ASSERT_EQ(putc_ushort(SOI_WSQ, w.out), 0);
  ASSERT_EQ(putc_nistcom("Pelnox", 256, 360, 8, 500, 1, 1.125f, w.out), 0);
  // The stream can stop after this header, because the search for the comment goes no further than
  // the first block.
  ASSERT_EQ(putc_block_header(0, w.out), 0);
  const Bytes s = w.bytes();
  FetListOwner fet;
  ASSERT_EQ(getc_nistcom(fet.out(), s.data(), s.size()), 0);
  ASSERT_NE(fet.get(), nullptr);
  EXPECT_EQ(Entries(fet.get()).size(), 9u);
  int ppi = 0;
  ASSERT_EQ(getc_ppi(&ppi, s.data(), s.size()), 0);
  EXPECT_EQ(ppi, 500);
}

TEST(Nistcom, EveryAllocationFailureIsReportedAndCleanedUp) {
  int failures = 0;
  // Each round lets one more allocation succeed, moving the failure one step deeper into the call,
  // until the call gets through. More than ten failed rounds show that the sweep reached that many
  // separate points.
  for (int allowed = 0; allowed < 200; ++allowed) {
    Writer w;
    CapturedMessages messages;
    fpalgo::FailAllocationsAfter(allowed);
    const int ret = putc_nistcom("NIST_COM 2\nFOO bar", 256, 360, 8, 500, 1, 1.125f, w.out);
    fpalgo::FailAllocationsAfter(-1);
    if (ret == 0) break;
    EXPECT_LT(ret, 0);
    EXPECT_FALSE(messages.text().empty()) << allowed;
    ++failures;
  }
  EXPECT_GT(failures, 10);
}

TEST(Nistcom, AllocationFailuresOfTheListOperations) {
  struct Case {
    int allowed;
    int code;
    const char* message;
  };
  // The list is built in three allocations: the struct, the names, the values. Whichever one
  // fails, the caller's pointer must still be null.
  const Case alloc[] = {{0, -2, "ERROR : allocfet_ret : malloc : fet\n"},
                        {1, -3, "ERROR : allocfet_ret : calloc : fet->names\n"},
                        {2, -4, "ERROR : allocfet_ret : calloc : fet->values\n"}};
  for (const Case& c : alloc) {
    FetList* fet = nullptr;
    CapturedMessages messages;
    fpalgo::FailAllocationsAfter(c.allowed);
    EXPECT_EQ(allocfet_ret(&fet, 6), c.code);
    fpalgo::FailAllocationsAfter(-1);
    EXPECT_EQ(fet, nullptr);
    EXPECT_EQ(messages.text(), c.message);
  }
  FetListOwner full(Parse("A 1"));
  for (int i = 1; i < 100; ++i) ASSERT_EQ(updatefet_ret(("N" + std::to_string(i)).c_str(), "v", full.get()), 0);
  // A full list needs four allocations for a new name: both arrays, then the copies of name and
  // value. Code -3 stands for two of these failures, so the message tells them apart. The count
  // must stay at 100 each time.
  const Case grow[] = {{0, -2, "ERROR : reallocfet_ret : realloc : fet->names\n"},
                       {1, -3, "ERROR : reallocfet_ret : realloc : fet->values"},
                       {2, -3, "ERROR : updatefet_ret : strdup : fet->names[]\n"}};
  for (const Case& c : grow) {
    CapturedMessages messages;
    fpalgo::FailAllocationsAfter(c.allowed);
    EXPECT_EQ(updatefet_ret("NEW", "v", full.get()), c.code) << c.message;
    fpalgo::FailAllocationsAfter(-1);
    EXPECT_EQ(messages.text(), c.message);
    EXPECT_EQ(full.get()->num, 100);
  }
  CapturedMessages messages;
  // This relies on the last round above, where both arrays grew before the name copy failed. No
  // growth is needed now, so the one allowed allocation goes to the name and the value copy fails.
  fpalgo::FailAllocationsAfter(1);
  EXPECT_EQ(updatefet_ret("NEW", "v", full.get()), -4);
  // With none allowed, the next four calls all fail. Replacing the value of a known name copies
  // only the value, hence -2 here and -4 above under the same message.
  fpalgo::FailAllocationsAfter(0);
  EXPECT_EQ(updatefet_ret("A", "2", full.get()), -2);
  char* value = nullptr;
  EXPECT_EQ(lookupfet(&value, "A", full.get()), -2);
  EXPECT_EQ(extractfet_ret(&value, "A", full.get()), -3);
  EXPECT_EQ(fet2string(&value, full.get()), -2);
  fpalgo::FailAllocationsAfter(-1);
  EXPECT_EQ(messages.text(),
            "ERROR : updatefet_ret : strdup : fet->values[]\nERROR : updatefet_ret : strdup : fet->values[]\n"
            "ERROR : lookupfet : strdup : value\nERROR : extractfet_ret : strdup : value\n"
            "ERROR : fet2string : malloc : str\n");
  // A failed replacement must leave the old value in place.
  EXPECT_STREQ(full.get()->values[0], "1");
}

TEST(Diagnostics, NumbersIgnoreTheLocale) {
  // Platforms spell locale names differently, so the first one that can be set is used.
  const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE"};
  const char* chosen = nullptr;
  for (const char* name : candidates) {
    if (std::setlocale(LC_NUMERIC, name)) {
      chosen = name;
      break;
    }
  }
  char probe[32];
  // Being set is not enough: printing 1.5 shows whether the C library now really writes a comma.
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  const bool comma = chosen && std::strcmp(probe, "1,5") == 0;
  char text[64];
  FormatFixed(1.125, text, sizeof text);
  Writer w;
  const int ret = putc_nistcom(nullptr, 256, 360, 8, 500, 1, 1.125f, w.out);
  // Restored before the assertions, since a failing ASSERT returns at once and would leave the
  // locale changed for later tests.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_STREQ(text, "1.125000");
  ASSERT_EQ(ret, 0);
  const Bytes b = w.bytes();
  EXPECT_EQ(std::string(b.end() - 20, b.end()), "WSQ_BITRATE 1.125000");
  // The checks above run in any case. The skip only reports that they ran without a decimal comma.
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed here";
}

}  // namespace
