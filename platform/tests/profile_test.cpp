// The profile calls against one table of cases.  On Windows the table runs against the system's own
// calls and against the portable engine, so both are held to what the system does; files written
// by either are read by the other.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "testing/temp_folder.h"

namespace {

using testing_support::TempFolder;

struct Profile {
  const char* name;
  int (*getInt)(const std::wstring&, const std::wstring&, int, const std::wstring&);
  std::wstring (*getString)(const std::wstring&, const std::wstring&, const std::wstring&,
                            std::size_t, const std::wstring&);
  bool (*write)(const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&);
};

void PrintTo(const Profile* p, std::ostream* os) { *os << p->name; }

const Profile kSystem{"System", platform::GetIniInt, platform::GetIniString,
                      platform::WriteIniString};
const Profile kPortable{"Portable", platform::portable_profile::GetIniInt,
                        platform::portable_profile::GetIniString,
                        platform::portable_profile::WriteIniString};

// ---- file bytes -------------------------------------------------------------------------------

enum class Encoding { kUtf16Le, kUtf16Be, kUtf8Bom, kUtf8, kAscii };

const char* EncodingName(Encoding e) {
  switch (e) {
    case Encoding::kUtf16Le: return "Utf16Le";
    case Encoding::kUtf16Be: return "Utf16Be";
    case Encoding::kUtf8Bom: return "Utf8Bom";
    case Encoding::kUtf8: return "Utf8";
    case Encoding::kAscii: return "Ascii";
  }
  return "?";
}

// The test's texts hold characters of the basic plane only.
std::string Utf8Of(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf16Of(std::u16string_view text, bool bigEndian) {
  std::string out;
  for (char16_t c : text) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

std::string Encode(std::u16string_view text, Encoding e) {
  switch (e) {
    case Encoding::kUtf16Le: return "\xFF\xFE" + Utf16Of(text, false);
    case Encoding::kUtf16Be: return "\xFE\xFF" + Utf16Of(text, true);
    case Encoding::kUtf8Bom: return "\xEF\xBB\xBF" + Utf8Of(text);
    case Encoding::kUtf8:
    case Encoding::kAscii: break;
  }
  return Utf8Of(text);
}

std::u16string TextOfUtf16Le(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
  return text;
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Count(std::u16string_view text, std::u16string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::u16string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// ---- reading ----------------------------------------------------------------------------------

const std::u16string kLongValue(300, u'x');

// Lines that only a Unicode file can hold come last, in their own section.
const std::u16string kSampleAscii =
    u"; sample settings\r\n"
    u"[App]\r\n"
    u"Scale=150\r\n"
    u"  xDPI  =  300  \r\n"
    u"neg=  -12abc\r\n"
    u"word=abc\r\n"
    u"empty=\r\n"
    u"quotedNumber=\"  -12abc\"\r\n"
    u"squoted='hello world'\r\n"
    u"mismatched=\"abc'\r\n"
    u"lonequote=\"\r\n"
    u"padded=  padded value  \r\n"
    u"plus=+7\r\n"
    u"spacedSign=- 5\r\n"
    u"doubleSign=+-5\r\n"
    u"wrap=4294967297\r\n"
    u"long=" + kLongValue + u"\r\n"
    u"dup=first\r\n"
    u"dup=second\r\n"
    u"nokey\r\n"
    u"[Other]\r\n"
    u"Scale=1\r\n";
const std::u16string kSampleUnicode =
    u"[SETTING]\r\n"
    u"亮度=5\r\n"
    u"焦点=7\r\n"
    u"自动调亮=1\r\n"
    u"自动调焦=0\r\n"
    u"分辨率=2592＊1944\r\n";
const std::u16string kSampleTail =
    u"[App]\r\n"
    u"later=3\r\n";

struct ReadCase {
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* defaultText;
  std::size_t bufferSize;
  std::wstring text;  // GetIniString(section, key, defaultText, bufferSize)
  int number;         // GetIniInt(section, key, kIntDefault)
  bool unicode;       // only a Unicode file holds the key
};

constexpr int kIntDefault = -3;

const ReadCase kReadCases[] = {
    {L"App", L"Scale", L"d", 260, L"150", 150, false},
    {L"app", L"SCALE", L"d", 260, L"150", 150, false},  // names ignore case
    {L" App ", L" Scale\t", L"d", 260, L"150", 150, false},  // and blanks around them
    {L"APP", L"xdpi", L"d", 260, L"300", 300, false},     // blanks in the file do not count
    {L"App", L"neg", L"d", 260, L"-12abc", -12, false},  // leading digits only
    {L"App", L"word", L"d", 260, L"abc", 0, false},      // no digits: 0, not the default
    {L"App", L"empty", L"d", 260, L"", kIntDefault, false},  // empty: "" as text, default as number
    {L"App", L"quotedNumber", L"d", 260, L"  -12abc", -12, false},
    {L"App", L"squoted", L"d", 260, L"hello world", 0, false},
    {L"App", L"mismatched", L"d", 260, L"\"abc'", 0, false},
    {L"App", L"lonequote", L"d", 260, L"\"", 0, false},
    {L"App", L"padded", L"d", 260, L"padded value", 0, false},
    {L"App", L"plus", L"d", 260, L"+7", 7, false},
    {L"App", L"spacedSign", L"d", 260, L"- 5", 0, false},
    {L"App", L"doubleSign", L"d", 260, L"+-5", 0, false},
    {L"App", L"wrap", L"d", 260, L"4294967297", 1, false},  // 32 bits wrap round
    {L"App", L"long", L"d", 260, std::wstring(259, L'x'), 0, false},  // cut to the buffer
    {L"App", L"long", L"d", 4, L"xxx", 0, false},
    {L"App", L"long", L"d", 1, L"", 0, false},
    {L"App", L"long", L"d", 0, L"", 0, false},
    {L"App", L"squoted", L"d", 6, L"hello", 0, false},  // unquoted, then cut
    {L"App", L"dup", L"d", 260, L"first", 0, false},    // the first of two
    {L"App", L"nokey", L"dflt", 260, L"dflt", kIntDefault, false},  // a line without '='
    {L"App", L"missing", L"dflt  ", 260, L"dflt", kIntDefault, false},  // trailing spaces go
    {L"App", L"missing", L"  abcdef", 5, L"  ab", kIntDefault, false},
    {L"App", L"later", L"dflt", 260, L"dflt", kIntDefault, false},  // only the first [App] counts
    {L"Other", L"Scale", L"d", 260, L"1", 1, false},
    {L"Nope", L"Scale", L"dflt", 260, L"dflt", kIntDefault, false},
    {L"", L"Scale", L"dflt", 260, L"dflt", kIntDefault, false},
    {L"App", L"", L"dflt", 260, L"dflt", kIntDefault, false},
    {L"App", L"; sample settings", L"dflt", 260, L"dflt", kIntDefault, false},
    {L"SETTING", L"亮度", L"d", 260, L"5", 5, true},
    {L"SETTING", L"焦点", L"d", 260, L"7", 7, true},
    {L"SETTING", L"自动调亮", L"d", 260, L"1", 1, true},
    {L"SETTING", L"自动调焦", L"d", 260, L"0", 0, true},
    {L"setting", L"分辨率", L"d", 260, L"2592＊1944", 2592, true},
};

struct ReadParam {
  const Profile* profile;
  Encoding encoding;
};

void PrintTo(const ReadParam& p, std::ostream* os) {
  *os << p.profile->name << " " << EncodingName(p.encoding);
}

class ProfileRead : public ::testing::TestWithParam<ReadParam> {};

TEST_P(ProfileRead, TableOfCases) {
  const ReadParam& p = GetParam();
  bool unicode = p.encoding != Encoding::kAscii;
  TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("sample.ini", Encode(kSampleAscii + (unicode ? kSampleUnicode : u"") + kSampleTail, p.encoding)));
  const std::wstring file = temp.AppPath(L"sample.ini");
  for (const ReadCase& c : kReadCases) {
    if (c.unicode && !unicode) continue;
    SCOPED_TRACE(Narrow(std::wstring(L"[") + c.section + L"] " + c.key + L" size " + std::to_wstring(c.bufferSize)));
    EXPECT_EQ(p.profile->getString(c.section, c.key, c.defaultText, c.bufferSize, file), c.text);
    EXPECT_EQ(p.profile->getInt(c.section, c.key, kIntDefault, file), c.number);
  }
}

std::vector<ReadParam> ReadParams() {
  std::vector<ReadParam> params;
  for (Encoding e : {Encoding::kUtf16Le, Encoding::kUtf16Be, Encoding::kUtf8Bom, Encoding::kUtf8, Encoding::kAscii}) {
    params.push_back({&kPortable, e});
#if defined(_WIN32)
    // The system's calls are held to the encodings every Windows version reads.
    if (e != Encoding::kUtf16Le && e != Encoding::kAscii) continue;
#endif
    params.push_back({&kSystem, e});
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileRead, ::testing::ValuesIn(ReadParams()),
                         [](const ::testing::TestParamInfo<ReadParam>& info) {
                           return std::string(info.param.profile->name) + EncodingName(info.param.encoding);
                         });

class ProfileCalls : public ::testing::TestWithParam<const Profile*> {};

TEST_P(ProfileCalls, MissingFileGivesTheDefaultsAndIsNotMade) {
  const Profile& profile = *GetParam();
  TempFolder temp;
  const std::wstring file = temp.AppPath(L"none.ini");
  EXPECT_EQ(profile.getInt(L"App", L"Scale", 100, file), 100);
  EXPECT_EQ(profile.getString(L"App", L"waterText", L"Merov", 260, file), L"Merov");
  EXPECT_EQ(profile.getString(L"App", L"waterText", L"Merov", 3, file), L"Me");
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "none.ini"));
  EXPECT_EQ(profile.getInt(L"App", L"Scale", 100, L""), 100);
}

TEST_P(ProfileCalls, WritingAnExistingAsciiFileKeepsItWithoutByteOrderMark) {
  const Profile& profile = *GetParam();
  TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("QuivoCfg.ini", "[App]\r\nScale=1\r\n"));
  const std::wstring file = temp.AppPath(L"QuivoCfg.ini");
  ASSERT_TRUE(profile.write(L"App", L"Scale", L"2", file));
  EXPECT_EQ(profile.getInt(L"App", L"Scale", 0, file), 2);
  std::string bytes = ReadBytes(temp.Path() / "QuivoCfg.ini");
  EXPECT_EQ(bytes.substr(0, 7), "[App]\r\n");
  EXPECT_NE(bytes.find("Scale=2\r\n"), std::string::npos);
}

TEST_P(ProfileCalls, RefusedArgumentsChangeNothing) {
  const Profile& profile = *GetParam();
  TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("a.ini", "[App]\r\nScale=1\r\n"));
  const std::wstring file = temp.AppPath(L"a.ini");
  struct Case {
    const wchar_t *section, *key, *value;
  } cases[] = {
      {L"", L"k", L"v"},         {L"  ", L"k", L"v"},     {L"App", L"", L"v"},
      {L"App", L"k", L"a\r\nb"}, {L"A\nB", L"k", L"v"},   {L"App", L"k\n", L"v"},
      {L"App", L"k=x", L"v"},    {L"App", L"[k]", L"v"},  {L"App", L";k", L"v"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(profile.write(c.section, c.key, c.value, file)) << Narrow(c.section) << "/" << Narrow(c.key);
  EXPECT_FALSE(profile.write(L"App", L"k", L"v", L""));
  EXPECT_FALSE(profile.write(L"App", L"k", L"v", temp.AppPath(L"missing\\a.ini")));
  EXPECT_EQ(ReadBytes(temp.Path() / "a.ini"), "[App]\r\nScale=1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Both, ProfileCalls, ::testing::Values(&kSystem, &kPortable),
                         [](const ::testing::TestParamInfo<const Profile*>& info) {
                           return std::string(info.param->name);
                         });

// ---- writing then reading ---------------------------------------------------------------------

struct WriteParam {
  const Profile* writer;
  const Profile* reader;
};

void PrintTo(const WriteParam& p, std::ostream* os) {
  *os << p.writer->name << " writes, " << p.reader->name << " reads";
}

class ProfileWriteRead : public ::testing::TestWithParam<WriteParam> {
 protected:
  TempFolder temp_;
  const std::wstring file_ = temp_.AppPath(L"quivoconfig.ini");
  bool Write(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
    return GetParam().writer->write(section, key, value, file_);
  }
  std::wstring Read(const wchar_t* section, const wchar_t* key) {
    return GetParam().reader->getString(section, key, L"(missing)", 260, file_);
  }
  int ReadInt(const wchar_t* section, const wchar_t* key) {
    return GetParam().reader->getInt(section, key, kIntDefault, file_);
  }
  std::string Bytes() { return ReadBytes(temp_.Path() / "quivoconfig.ini"); }
};

// Written in the ANSI code page, these four keys all become "??" and overwrite each other.
TEST_P(ProfileWriteRead, FourChineseKeysStayApartInANewFile) {
  ASSERT_TRUE(Write(L"SETTING", L"亮度", L"11"));
  ASSERT_TRUE(Write(L"SETTING", L"焦点", L"22"));
  ASSERT_TRUE(Write(L"SETTING", L"自动调亮", L"1"));
  ASSERT_TRUE(Write(L"SETTING", L"自动调焦", L"0"));
  EXPECT_EQ(ReadInt(L"SETTING", L"亮度"), 11);
  EXPECT_EQ(ReadInt(L"SETTING", L"焦点"), 22);
  EXPECT_EQ(ReadInt(L"SETTING", L"自动调亮"), 1);
  EXPECT_EQ(ReadInt(L"SETTING", L"自动调焦"), 0);
  std::string bytes = Bytes();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "a new file is UTF-16LE with a byte-order mark";
  EXPECT_EQ(Count(TextOfUtf16Le(bytes), u"[SETTING]"), 1u);
}

TEST_P(ProfileWriteRead, ValuesComeBackAsTheSystemReadsThem) {
  const std::wstring longValue(300, L'y');
  struct Case {
    const wchar_t *section, *key;
    std::wstring value, readBack;
  } cases[] = {
      {L"App", L"waterText", L"Merov", L"Merov"},
      {L"App", L"waterfontname", L"宋体", L"宋体"},
      {L"App", L"waterfontHeight", L"-56", L"-56"},
      {L"App", L"padded", L"  two words  ", L"two words"},
      {L"App", L"quoted", L"\"in quotes\"", L"in quotes"},
      {L"App", L"empty", L"", L""},
      {L"App", L"long", longValue, longValue.substr(0, 259)},
      {L"SETTING", L"分辨率", L"2592 * 1944", L"2592 * 1944"},
  };
  for (const Case& c : cases) ASSERT_TRUE(Write(c.section, c.key, c.value)) << Narrow(c.key);
  for (const Case& c : cases) EXPECT_EQ(Read(c.section, c.key), c.readBack) << Narrow(c.key);
  EXPECT_EQ(ReadInt(L"App", L"waterfontHeight"), -56);
}

TEST_P(ProfileWriteRead, UpdatesInPlaceAddsSectionsAndKeepsTheRest) {
  ASSERT_TRUE(Write(L"App", L"Scale", L"1"));
  ASSERT_TRUE(Write(L"App", L"xDPI", L"200"));
  ASSERT_TRUE(Write(L"SETTING", L"亮度", L"3"));
  ASSERT_TRUE(Write(L"app", L"SCALE", L"2"));  // the same key, in its own line
  ASSERT_TRUE(Write(L"App", L"yDPI", L"300"));  // added to [App], not a new [App]
  ASSERT_TRUE(Write(L"Other", L"k", L"v"));
  EXPECT_EQ(ReadInt(L"App", L"Scale"), 2);
  EXPECT_EQ(ReadInt(L"App", L"xDPI"), 200);
  EXPECT_EQ(ReadInt(L"App", L"yDPI"), 300);
  EXPECT_EQ(ReadInt(L"SETTING", L"亮度"), 3);
  EXPECT_EQ(Read(L"Other", L"k"), L"v");

  std::u16string text = TextOfUtf16Le(Bytes());
  EXPECT_EQ(Count(text, u"[App]"), 1u);
  EXPECT_EQ(Count(text, u"cale="), 1u);
  EXPECT_NE(text.find(u"Scale=2"), std::u16string::npos) << "the key keeps the spelling of the file";
  EXPECT_LT(text.find(u"[App]"), text.find(u"[SETTING]"));
  EXPECT_LT(text.find(u"[SETTING]"), text.find(u"[Other]"));
  EXPECT_LT(text.find(u"yDPI"), text.find(u"[SETTING]"));
}

std::vector<WriteParam> WriteParams() {
  return {{&kSystem, &kSystem}, {&kSystem, &kPortable}, {&kPortable, &kSystem}, {&kPortable, &kPortable}};
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileWriteRead, ::testing::ValuesIn(WriteParams()),
                         [](const ::testing::TestParamInfo<WriteParam>& info) {
                           return std::string(info.param.writer->name) + "Writes" + info.param.reader->name + "Reads";
                         });

// ---- the portable writer's bytes --------------------------------------------------------------

TEST(PortableProfileWrite, ChangesOnlyTheLineItMustAndKeepsTheFileAsItWas) {
  struct Case {
    const char* what;
    std::string before;
    const wchar_t *section, *key, *value;
    std::string after;
  } cases[] = {
      {"a value replaced in its line, spacing and comments kept",
       "; c\r\n[App]\r\n  Scale = 100\r\nx=1\r\n", L"app", L"scale", L"150",
       "; c\r\n[App]\r\n  Scale = 150\r\nx=1\r\n"},
      {"an empty value filled", "[A]\r\ne=\r\n", L"A", L"e", L"v", "[A]\r\ne=v\r\n"},
      {"a new key after the section's last key, before the blank line",
       "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n", L"A", L"c", L"2", "[A]\r\na=1\r\nc=2\r\n\r\n[B]\r\nb=1\r\n"},
      {"a new key in a section without keys", "[A]\r\n; note\r\n[B]\r\n", L"A", L"k", L"v",
       "[A]\r\nk=v\r\n; note\r\n[B]\r\n"},
      {"a new section at the end of a file without a final line break", "[A]\r\na=1", L"B", L"b",
       L"2", "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
      {"LF line ends stay LF", "[A]\na=1\n", L"A", L"b", L"2", "[A]\na=1\nb=2\n"},
      {"the first of two keys is the one changed", "[A]\r\nd=1\r\nd=2\r\n", L"A", L"d", L"9",
       "[A]\r\nd=9\r\nd=2\r\n"},
      {"a repeated section: the first gets the key", "[A]\r\na=1\r\n[B]\r\n[A]\r\nz=1\r\n", L"A",
       L"n", L"1", "[A]\r\na=1\r\nn=1\r\n[B]\r\n[A]\r\nz=1\r\n"},
      {"a key above every section is in none", "k=1\r\n[A]\r\n", L"A", L"k", L"2",
       "k=1\r\n[A]\r\nk=2\r\n"},
      {"an unchanged value leaves the bytes", "[A]\r\n a = 1 \r\n", L"A", L"a", L"1",
       "[A]\r\n a = 1 \r\n"},
      {"an empty existing file stays without byte-order mark", "", L"A", L"k", L"v",
       "[A]\r\nk=v\r\n"},
      {"UTF-8 with byte-order mark stays so", "\xEF\xBB\xBF[A]\r\na=1\r\n", L"A", L"亮度", L"5",
       "\xEF\xBB\xBF[A]\r\na=1\r\n\xE4\xBA\xAE\xE5\xBA\xA6=5\r\n"},
      {"bytes that are no UTF-8 are kept", "; \xC1\xFF\xB5\r\n[A]\r\na=1\r\n", L"A", L"a", L"2",
       "; \xC1\xFF\xB5\r\n[A]\r\na=2\r\n"},
      {"UTF-16BE stays UTF-16BE", "\xFE\xFF" + Utf16Of(u"[A]\r\n", true), L"A", L"k", L"v",
       "\xFE\xFF" + Utf16Of(u"[A]\r\nk=v\r\n", true)},
  };
  for (const Case& c : cases) {
    TempFolder temp;
    ASSERT_TRUE(temp.WriteFile("f.ini", c.before));
    EXPECT_TRUE(platform::portable_profile::WriteIniString(c.section, c.key, c.value, temp.AppPath(L"f.ini")))
        << c.what;
    EXPECT_EQ(ReadBytes(temp.Path() / "f.ini"), c.after) << c.what;
  }
}

TEST(PortableProfileWrite, ANewFileIsUtf16LeWithByteOrderMarkAndCrLf) {
  TempFolder temp;
  ASSERT_TRUE(platform::portable_profile::WriteIniString(L"SETTING", L"亮度", L"5", temp.AppPath(L"n.ini")));
  EXPECT_EQ(ReadBytes(temp.Path() / "n.ini"), Encode(u"[SETTING]\r\n亮度=5\r\n", Encoding::kUtf16Le));
}

}  // namespace
