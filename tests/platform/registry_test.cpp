// The registry service through the seam: the same suite runs against the
// posix registry and, in the win32 build, against Wine's. Where Wine differs
// from Windows (it lists values by name, and sorts subkeys comparing
// lower-case forms), the test says so and expects each platform's own order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/call.h"
#include "platform/registry.h"
#include "support/code_page_932.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using plat::RegKey;

constexpr char kTestParent[] = "Software\\VelkorTest";

// The test's own key. Under Wine, ctest runs test processes side by side on
// one registry, so each process has its own.
const std::string &TestRoot() {
#ifdef _WIN32
  static const std::string root =
      std::string(kTestParent) + "\\Registry-" + std::to_string(GetCurrentProcessId());
#else
  static const std::string root = std::string(kTestParent) + "\\Registry";
#endif
  return root;
}

using Names = std::vector<std::string>;

class RegistryServiceTest : public testsupport::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
#ifdef _WIN32
    testsupport::DeleteTree(nullptr, TestRoot().c_str());
#endif
    ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, TestRoot().c_str(), &root_, nullptr));
  }

  void TearDown() override {
    for (RegKey key : open_)
      plat::KeyClose(key);
    plat::KeyClose(root_);
#ifdef _WIN32
    testsupport::DeleteTree(nullptr, TestRoot().c_str());
    plat::KeyDeleteSubkey(nullptr, kTestParent);  // fails while other processes use it
#endif
  }

  // Creates parent\path (parent nullptr: the test root); closed at tear-down.
  RegKey Make(const char *path, RegKey parent = nullptr) {
    RegKey key = nullptr;
    EXPECT_EQ(plat::kOk, plat::KeyCreate(parent ? parent : root_, path, &key, nullptr)) << path;
    open_.push_back(key);
    return key;
  }

  RegKey Open(const char *path, RegKey parent = nullptr) {
    RegKey key = nullptr;
    EXPECT_EQ(plat::kOk, plat::KeyOpen(parent ? parent : root_, path, &key)) << path;
    open_.push_back(key);
    return key;
  }

  static Names Subkeys(RegKey key) {
    Names names;
    char name[300];
    for (uint32_t i = 0;; ++i) {
      uint32_t size = sizeof name;
      long rc = plat::KeyEnumSubkey(key, i, name, &size);
      if (rc != plat::kOk) {
        EXPECT_EQ(plat::kNoMoreItems, rc);
        return names;
      }
      EXPECT_EQ(std::strlen(name), size);
      names.push_back(name);
    }
  }

  static Names Values(RegKey key) {
    Names names;
    std::vector<char> name(16400);  // the longest value name and more
    for (uint32_t i = 0;; ++i) {
      uint32_t size = static_cast<uint32_t>(name.size());
      long rc = plat::KeyEnumValue(key, i, name.data(), &size);
      if (rc != plat::kOk) {
        EXPECT_EQ(plat::kNoMoreItems, rc);
        return names;
      }
      EXPECT_EQ(std::strlen(name.data()), size);
      names.push_back(name.data());
    }
  }

  // The text of a plain-string value, or "<error n>" / "<type n>".
  static std::string Text(RegKey key, const char *name) {
    char data[64] = {};
    uint32_t type = 0, size = sizeof data - 1;
    long rc = plat::KeyQueryValue(key, name, &type, data, &size);
    if (rc != plat::kOk)
      return "<error " + std::to_string(rc) + ">";
    if (type != plat::kRegSz)
      return "<type " + std::to_string(type) + ">";
    return std::string(data, size > 0 ? size - 1 : 0);
  }

  RegKey root_ = nullptr;
  std::vector<RegKey> open_;
};

TEST_F(RegistryServiceTest, NamesCompareWithoutCaseAndKeepTheirSpelling) {
  RegKey made = Make("MixedCase\\Inner");
  for (const char *path : {"mixedcase\\inner", "MIXEDCASE\\INNER", "mIxEdCaSe\\iNnEr"}) {
    RegKey key = nullptr;
    EXPECT_EQ(plat::kOk, plat::KeyOpen(root_, path, &key)) << path;
    plat::KeyClose(key);
  }
  RegKey again = nullptr;
  bool created = true;
  ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, "MIXEDCASE", &again, &created));
  EXPECT_FALSE(created);
  EXPECT_EQ(Names{"Inner"}, Subkeys(again));
  plat::KeyClose(again);
  EXPECT_EQ(Names{"MixedCase"}, Subkeys(root_));

  ASSERT_EQ(plat::kOk, plat::KeySetDword(made, "Colour", 1));
  ASSERT_EQ(plat::kOk, plat::KeySetString(made, "COLOUR", "red"));
  EXPECT_EQ(Names{"Colour"}, Values(made));
  EXPECT_EQ("red", Text(made, "colour"));
}

TEST_F(RegistryServiceTest, LettersOfTheAnsiCodePageCompareWithoutCase) {
#ifdef _WIN32
  if (GetACP() != 1252)
    GTEST_SKIP() << "needs code page 1252, Wine runs with " << GetACP();
#endif
  struct Case {
    const char *made, *other;
    bool same;
  } cases[] = {
      {"\xe9t\xe9", "\xc9T\xc9", true},  // e acute
      {"\x9a", "\x8a", true},            // s caron
      {"\x9c", "\x8c", true},            // oe
      {"\xff", "\x9f", true},            // y diaeresis
      {"\xfe", "\xde", true},            // thorn
      {"\xd7", "\xf7", false},           // multiplication and division signs
      {"e", "\xe9", false},
  };
  for (const Case &c : cases) {
    RegKey key = Make(c.made);
    RegKey other = nullptr;
    bool created = false;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, c.other, &other, &created)) << c.made;
    EXPECT_EQ(!c.same, created) << c.made;
    plat::KeyClose(other);
    plat::KeyClose(key);
    open_.pop_back();
    testsupport::DeleteTree(root_, c.made);
    testsupport::DeleteTree(root_, c.other);
  }
  // Ordered by character, not by byte: S caron (0x8A) is U+0160.
  for (const char *name : {"\x8a", "\xfe", "z", "\xe9t\xe9"})
    Make(name);
  EXPECT_EQ((Names{"z", "\xe9t\xe9", "\xfe", "\x8a"}), Subkeys(root_));
}

// Under code page 932 a path splits only at backslash characters: a
// double-byte character whose trail byte is 0x5C (katakana so, 0x835C; the
// kanji for "table", 0x955C) stays in its name, as Windows reads it.
TEST_F(RegistryServiceTest, DoubleByteNamesEndingInByte5CAreOneName) {
  testsupport::CodePage932 page;
  VELKOR_REQUIRE_CODE_PAGE_932(page);
  struct Case {
    const char *made;
    Names top;          // the test root's subkeys
    const char *inner;  // a key below them and its subkeys
    Names below;
  } cases[] = {
      {"A\x83\x5c", {"A\x83\x5c"}, "A\x83\x5c", {}},
      {"A\x83\x5c\\", {"A\x83\x5c"}, "A\x83\x5c", {}},
      {"A\x83\x5c\\B", {"A\x83\x5c"}, "A\x83\x5c", {"B"}},
      {"\x95\x5c\x95\x5c\\\x83\x5c", {"\x95\x5c\x95\x5c"}, "\x95\x5c\x95\x5c", {"\x83\x5c"}},
      {"x\\\x83\x5c\x83\x5c", {"x"}, "x", {"\x83\x5c\x83\x5c"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.made);
    Make(c.made);
    EXPECT_EQ(c.top, Subkeys(root_));
    EXPECT_EQ(c.below, Subkeys(Open(c.inner)));
    RegKey half = nullptr;
    EXPECT_EQ(plat::kNotFound, plat::KeyOpen(root_, "A\x83", &half));
    for (const std::string &name : c.top)
      testsupport::DeleteTree(root_, name.c_str());
  }
}

// Under code page 932 names compare through their Unicode form, upper-cased
// as Windows does: full-width, Greek and Cyrillic letters without regard to
// case, codes of one character as one, and a code without a character as
// Windows reads it (U+30FB, the middle dot 0x8145).
TEST_F(RegistryServiceTest, DoubleByteNamesCompareAsWindowsComparesThem) {
  testsupport::CodePage932 page;
  VELKOR_REQUIRE_CODE_PAGE_932(page);
  struct Case {
    const char *what, *made, *other;
    bool same;
  } cases[] = {
      {"full-width A and a", "\x82\x60", "\x82\x81", true},
      {"Greek alpha", "\x83\x9f", "\x83\xbf", true},
      {"Cyrillic a", "\x84\x40", "\x84\x70", true},
      {"Cyrillic io", "x\x84\x46y", "X\x84\x76Y", true},
      // The edges of each cased run of code points.
      {"Greek rho, the last before final sigma", "\x83\xaf", "\x83\xcf", true},
      {"Greek sigma, the first after it", "\x83\xb0", "\x83\xd0", true},
      {"Greek omega", "\x83\xb6", "\x83\xd6", true},
      {"Cyrillic ya", "\x84\x60", "\x84\x91", true},
      {"roman numeral ten", "\x87\x5d", "\xfa\x49", true},
      {"full-width Z and z", "\x82\x79", "\x82\x9a", true},
      {"full-width grave accent and at sign, just before a", "\x81\x4d", "\x81\x97", false},
      {"full-width brackets, just after z", "\x81\x6f", "\x81\x6d", false},
      {"roman numeral one, NEC and IBM's small form", "\x87\x54", "\xfa\x40", true},
      {"roman numeral one, two codes of one character", "\x87\x54", "\xfa\x4a", true},
      {"a code without a character and the middle dot", "\x85\x40", "\x81\x45", true},
      {"full-width and ASCII A", "\x82\x60", "A", false},
      {"half-width and full-width katakana a", "\xb1", "\x83\x41", false},
      {"hiragana and katakana a", "\x82\xa0", "\x83\x41", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RegKey key = Make(c.made);
    RegKey other = nullptr;
    bool created = false;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, c.other, &other, &created));
    EXPECT_EQ(!c.same, created);
    plat::KeyClose(other);
    ASSERT_EQ(plat::kOk, plat::KeySetDword(key, c.made, 1));
    ASSERT_EQ(plat::kOk, plat::KeySetDword(key, c.other, 2));
    EXPECT_EQ(c.same ? 1u : 2u, Values(key).size());
    plat::KeyClose(key);
    open_.pop_back();
    testsupport::DeleteTree(root_, c.made);
    testsupport::DeleteTree(root_, c.other);
  }
  // Listed by the upper-cased UTF-16 form: a, Alpha (U+0391), hiragana a
  // (U+3042), a kanji (U+4E9C), full-width A (U+FF21), half-width katakana a
  // (U+FF71). Wine's lower-case forms give the same order here.
  for (const char *name : {"\x82\x60", "\xb1", "\x88\x9f", "\x82\xa0", "\x83\x9f", "a"})
    Make(name);
  EXPECT_EQ((Names{"a", "\x83\x9f", "\x82\xa0", "\x88\x9f", "\x82\x60", "\xb1"}), Subkeys(root_));
}

TEST_F(RegistryServiceTest, SubkeysAreListedInNameOrder) {
  for (const char *name : {"aa", "_x", "B", "a", "Zz", "a1", "A_", "ab", "~", "[", "`"})
    Make(name);
#ifdef _WIN32
  // Wine compares lower-case forms: '_' (0x5F) sorts before 'a' (0x61).
  Names expected = {"[", "_x", "`", "a", "a1", "A_", "aa", "ab", "B", "Zz", "~"};
#else
  // Windows compares upper-case forms: 'A' (0x41) sorts before '_' (0x5F).
  Names expected = {"a", "a1", "aa", "ab", "A_", "B", "Zz", "[", "_x", "`", "~"};
#endif
  EXPECT_EQ(expected, Subkeys(root_));
}

TEST_F(RegistryServiceTest, ValuesAreListedInCreationOrder) {
  RegKey key = Make("Values");
  for (const char *name : {"zeta", "Alpha", "mid", "_u", "beta"})
    ASSERT_EQ(plat::kOk, plat::KeySetDword(key, name, 7));
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, "ALPHA", "kept in place, type changed"));
  ASSERT_EQ(plat::kOk, plat::KeyDeleteValue(key, "mid"));
  ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "mid", 8));
#ifdef _WIN32
  // Wine lists values by name; Windows in the order they were made.
  Names expected = {"_u", "Alpha", "beta", "mid", "zeta"};
#else
  Names expected = {"zeta", "Alpha", "_u", "beta", "mid"};
#endif
  EXPECT_EQ(expected, Values(key));
}

TEST_F(RegistryServiceTest, StringsAndDwordsAreKeptApart) {
  RegKey key = Make("Types");
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, "text", "4"));
  ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "number", 0xDEADBEEFu));
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, "empty", ""));
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, nullptr, "default"));

  struct Case {
    const char *name;
    uint32_t type;
    std::string data;
  } cases[] = {
      {"text", plat::kRegSz, std::string("4\0", 2)},
      {"NUMBER", plat::kRegDword, std::string("\xEF\xBE\xAD\xDE", 4)},
      {"empty", plat::kRegSz, std::string(1, '\0')},
      {"", plat::kRegSz, std::string("default\0", 8)},
      {nullptr, plat::kRegSz, std::string("default\0", 8)},
  };
  for (const Case &c : cases) {
    char data[16];
    uint32_t type = 99, size = sizeof data;
    ASSERT_EQ(plat::kOk, plat::KeyQueryValue(key, c.name, &type, data, &size)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
    EXPECT_EQ(c.data, std::string(data, size)) << c.name;
  }

  // Setting a value of the other type replaces type and data.
  ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "TEXT", 4));
  uint32_t type = 0, number = 0, size = sizeof number;
  ASSERT_EQ(plat::kOk, plat::KeyQueryValue(key, "text", &type, &number, &size));
  EXPECT_EQ(plat::kRegDword, type);
  EXPECT_EQ(4u, number);
  EXPECT_EQ(4u, size);
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, "number", "now text"));
  EXPECT_EQ("now text", Text(key, "number"));

  uint32_t values = 0;
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(key, nullptr, nullptr, &values, nullptr));
  EXPECT_EQ(4u, values);
}

// Values of every type are stored as given: the bytes as they are, with no
// terminator added or required, and each type kept.
TEST_F(RegistryServiceTest, ValuesOfAnyTypeKeepTheirBytes) {
  RegKey key = Make("Typed");
  const struct {
    const char *name;
    uint32_t type;
    std::string data;
  } cases[] = {
      {"none", plat::kRegNone, std::string("\x00\x01", 2)},
      {"unterminated", plat::kRegSz, "abc"},
      {"expand", plat::kRegExpandSz, std::string("%PATH%\0", 7)},
      {"binary", plat::kRegBinary, std::string("\xFF\x00\x7F", 3)},
      {"empty", plat::kRegBinary, ""},
      {"big-endian", plat::kRegDwordBigEndian, std::string("\x01\x02\x03\x04", 4)},
      {"multi", plat::kRegMultiSz, std::string("one\0two\0\0", 9)},
      {"qword", plat::kRegQword, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {"other", 0x12345u, "x"},
  };
  for (const auto &c : cases)
    ASSERT_EQ(plat::kOk,
              plat::KeySetValue(key, c.name, c.type, c.data.data(), static_cast<uint32_t>(c.data.size())))
        << c.name;
  for (const auto &c : cases) {
    char data[16];
    uint32_t type = 99, size = sizeof data;
    ASSERT_EQ(plat::kOk, plat::KeyQueryValue(key, c.name, &type, data, &size)) << c.name;
    EXPECT_EQ(c.type, type) << c.name;
    std::string expected = c.data;
#ifdef _WIN32
    // Wine's calls of the ANSI code page give a text back with a terminator
    // added where it was stored without one.
    if (c.type == plat::kRegSz && c.data.back() != '\0')
      expected += '\0';
#endif
    EXPECT_EQ(expected, std::string(data, size)) << c.name;
  }
}

TEST_F(RegistryServiceTest, QueryReportsSizesAndShortBuffers) {
  RegKey key = Make("Sizes");
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, "str", "hello"));
  ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "dword", 5));

  struct Case {
    const char *name;
    bool withData;
    uint32_t capacity;
    long rc;
    uint32_t type, sizeOut;
    bool written;
  } cases[] = {
      {"str", false, 0, plat::kOk, plat::kRegSz, 6, false},  // null data: the size only
      {"str", false, 99, plat::kOk, plat::kRegSz, 6, false},
      {"str", true, 0, plat::kMoreData, plat::kRegSz, 6, false},
      {"str", true, 5, plat::kMoreData, plat::kRegSz, 6, false},  // no room for the terminator
      {"str", true, 6, plat::kOk, plat::kRegSz, 6, true},
      {"dword", true, 3, plat::kMoreData, plat::kRegDword, 4, false},
      {"dword", true, 4, plat::kOk, plat::kRegDword, 4, true},
      {"missing", true, 8, plat::kNotFound, plat::kRegNone, 8, false},
      {"missing", false, 8, plat::kNotFound, plat::kRegNone, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " capacity " + std::to_string(c.capacity));
    char data[16];
    std::memset(data, 'Q', sizeof data);
    uint32_t type = 99, size = c.capacity;
    EXPECT_EQ(c.rc, plat::KeyQueryValue(key, c.name, &type, c.withData ? data : nullptr, &size));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.sizeOut, size);
    size_t untouched = c.written ? c.sizeOut : 0;
    EXPECT_EQ(std::string(sizeof data - untouched, 'Q'),
              std::string(data + untouched, sizeof data - untouched));
  }

  uint32_t type = 0;
  EXPECT_EQ(plat::kOk, plat::KeyQueryValue(key, "str", &type, nullptr, nullptr));
  EXPECT_EQ(plat::kRegSz, type);
  char data[8];
  EXPECT_EQ(plat::kInvalidParameter, plat::KeyQueryValue(key, "str", &type, data, nullptr));
}

TEST_F(RegistryServiceTest, EnumerationNamesRespectTheBuffer) {
  RegKey key = Make("Enum");
  Make("abcde", key);
  ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "abcde", 1));
  for (uint32_t capacity = 0; capacity <= 7; ++capacity) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    const bool fits = capacity > 5;
    char name[12];
    std::memset(name, 'Q', sizeof name);
    uint32_t size = capacity;
    EXPECT_EQ(fits ? plat::kOk : plat::kMoreData, plat::KeyEnumSubkey(key, 0, name, &size));
    EXPECT_EQ(fits ? 5u : capacity, size);
    EXPECT_EQ(fits ? std::string("abcde\0QQQQQQ", 12) : std::string(12, 'Q'), std::string(name, 12));

    // A value's name is cut to fit, as Wine does.
    std::memset(name, 'Q', sizeof name);
    size = capacity;
    EXPECT_EQ(fits ? plat::kOk : plat::kMoreData, plat::KeyEnumValue(key, 0, name, &size));
    EXPECT_EQ(fits ? 5u : capacity, size);
    std::string expected(12, 'Q');
    if (fits)
      expected.replace(0, 6, std::string("abcde\0", 6));
    else if (capacity > 0)
      expected.replace(0, capacity, std::string("abcde").substr(0, capacity - 1) + '\0');
    EXPECT_EQ(expected, std::string(name, 12));
  }
  char name[8];
  uint32_t size = sizeof name;
  EXPECT_EQ(plat::kNoMoreItems, plat::KeyEnumSubkey(key, 1, name, &size));
  EXPECT_EQ(plat::kNoMoreItems, plat::KeyEnumValue(key, 1, name, &size));
  EXPECT_EQ(plat::kNoMoreItems, plat::KeyEnumValue(key, 1000, name, &size));
  EXPECT_EQ(sizeof name, size);
}

// A key's values listed in one call are those that KeyEnumValue and
// KeyQueryValue give one by one, in the same order: every type, the
// default value, empty, long and large data; visit's result ends the list.
TEST_F(RegistryServiceTest, ListedValuesAreThoseReadByIndex) {
  using Listed = std::vector<std::string>;  // "name|type|data" each
  const auto list = [](RegKey key, Listed *out, long stopAt = -1) {
    struct Context {
      Listed *out;
      long stopAt;
    } context{out, stopAt};
    return plat::KeyListValues(
        key,
        [](void *c, const char *name, uint32_t length, uint32_t type, const void *data,
           uint32_t size) -> long {
          auto *context = static_cast<Context *>(c);
          EXPECT_EQ('\0', name[length]);
          context->out->push_back(std::string(name, length) + "|" + std::to_string(type) + "|" +
                                  std::string(static_cast<const char *>(data), size));
          return static_cast<long>(context->out->size()) == context->stopAt ? 1234L
                                                                            : static_cast<long>(plat::kOk);
        },
        &context);
  };
  const auto byIndex = [](RegKey key) {
    Listed listed;
    std::vector<char> name(16400);
    for (uint32_t i = 0;; ++i) {
      uint32_t chars = static_cast<uint32_t>(name.size());
      if (plat::KeyEnumValue(key, i, name.data(), &chars) != plat::kOk)
        return listed;
      uint32_t type = 0, size = 0;
      EXPECT_EQ(plat::kOk, plat::KeyQueryValue(key, name.data(), &type, nullptr, &size));
      std::string data(size, '\0');
      EXPECT_EQ(plat::kOk, plat::KeyQueryValue(key, name.data(), &type, size ? &data[0] : nullptr, &size));
      listed.push_back(std::string(name.data(), chars) + "|" + std::to_string(type) + "|" + data);
    }
  };
  RegKey empty = Make("Empty");
  Listed listed;
  EXPECT_EQ(plat::kOk, list(empty, &listed));
  EXPECT_EQ(Listed{}, listed);

  RegKey key = Make("Full");
  const std::string large(100000, 'L');
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, "", "default"));
  ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "Zeta", 7));
  ASSERT_EQ(plat::kOk, plat::KeySetValue(key, "none", plat::kRegNone, nullptr, 0));
  ASSERT_EQ(plat::kOk, plat::KeySetValue(key, "multi", plat::kRegMultiSz, "a\0b\0\0", 5));
  ASSERT_EQ(plat::kOk, plat::KeySetValue(key, "alpha", plat::kRegBinary, large.data(), 100000));
  ASSERT_EQ(plat::kOk,
            plat::KeySetValue(key, std::string(16383, 'n').c_str(), plat::kRegQword, "12345678", 8));
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, "zeta", "again"));  // the same name, another case
  ASSERT_EQ(plat::kOk, plat::KeyDeleteValue(key, "none"));
  ASSERT_EQ(plat::kOk, plat::KeySetValue(key, "none", plat::kRegNone, nullptr, 0));
  const Listed expected = byIndex(key);
  ASSERT_EQ(6u, expected.size());
  EXPECT_EQ(plat::kOk, list(key, &listed));
  EXPECT_EQ(expected, listed);

  listed.clear();
  EXPECT_EQ(1234, list(key, &listed, 2));
  EXPECT_EQ(Listed(expected.begin(), expected.begin() + 2), listed);
  EXPECT_EQ(plat::kInvalidHandle, list(nullptr, &listed));
}

TEST_F(RegistryServiceTest, MissingKeysAndValuesAreNotFound) {
  RegKey key = Make("Present");
  RegKey opened = reinterpret_cast<RegKey>(&key);  // any non-null value
  EXPECT_EQ(plat::kNotFound, plat::KeyOpen(root_, "Absent", &opened));
  EXPECT_EQ(nullptr, opened);
  EXPECT_EQ(plat::kNotFound, plat::KeyOpen(root_, "Absent\\Deeper", &opened));
  EXPECT_EQ(plat::kNotFound, plat::KeyOpen(root_, "Present\\Absent", &opened));
  EXPECT_EQ(plat::kNotFound, plat::KeyDeleteSubkey(root_, "Absent"));
  EXPECT_EQ(plat::kNotFound, plat::KeyDeleteSubkey(root_, "Absent\\Deeper"));
  EXPECT_EQ(plat::kNotFound, plat::KeyDeleteValue(key, "absent"));
  EXPECT_EQ(plat::kNotFound, plat::KeyDeleteValue(key, nullptr));
  EXPECT_EQ(Names{}, Subkeys(key));
  EXPECT_EQ(Names{}, Values(key));
}

TEST_F(RegistryServiceTest, QueryInfoCountsAndMeasuresNames) {
  RegKey key = Make("Info");
  uint32_t n[4] = {99, 99, 99, 99};
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(key, &n[0], &n[1], &n[2], &n[3]));
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0}), std::vector<uint32_t>(n, n + 4));

  Make("abcdefghij", key);
  Make("ab", key);
  ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "valuename12", 1));
  ASSERT_EQ(plat::kOk, plat::KeySetDword(key, "v", 1));
  ASSERT_EQ(plat::kOk, plat::KeySetString(key, "", "the default value counts, with no name"));
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(key, &n[0], &n[1], &n[2], &n[3]));
  EXPECT_EQ((std::vector<uint32_t>{2, 10, 3, 11}), std::vector<uint32_t>(n, n + 4));

  // The longest names are those present now.
  ASSERT_EQ(plat::kOk, plat::KeyDeleteSubkey(key, "abcdefghij"));
  ASSERT_EQ(plat::kOk, plat::KeyDeleteValue(key, "valuename12"));
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(key, &n[0], &n[1], &n[2], &n[3]));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 2, 1}), std::vector<uint32_t>(n, n + 4));
  EXPECT_EQ(plat::kOk, plat::KeyQueryInfo(key, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryServiceTest, DeletionOfValuesAndKeys) {
  RegKey parent = Make("Parent\\Child");
  ASSERT_EQ(plat::kOk, plat::KeySetDword(parent, "v", 1));
  ASSERT_EQ(plat::kOk, plat::KeyDeleteValue(parent, "V"));
  EXPECT_EQ("<error 2>", Text(parent, "v"));

  // A key with subkeys stays.
  EXPECT_EQ(plat::kAccessDenied, plat::KeyDeleteSubkey(root_, "Parent"));
  EXPECT_EQ(Names{"Parent"}, Subkeys(root_));
  ASSERT_EQ(plat::kOk, plat::KeySetString(parent, "gone", "with its key"));
  EXPECT_EQ(plat::kOk, plat::KeyDeleteSubkey(root_, "PARENT\\CHILD"));
  EXPECT_EQ(plat::kOk, plat::KeyDeleteSubkey(root_, "parent\\"));
  EXPECT_EQ(Names{}, Subkeys(root_));

  // Made again, the key has none of the old values.
  RegKey again = Make("Parent\\Child");
  EXPECT_EQ(Names{}, Values(again));

  // An empty path deletes the handle's own key; never the hive.
  EXPECT_EQ(plat::kOk, plat::KeyDeleteSubkey(again, ""));
  EXPECT_EQ(Names{}, Subkeys(Open("Parent")));
  EXPECT_EQ(plat::kAccessDenied, plat::KeyDeleteSubkey(nullptr, ""));
  EXPECT_EQ(plat::kInvalidParameter, plat::KeyDeleteSubkey(root_, nullptr));
}

TEST_F(RegistryServiceTest, HandlesOnADeletedKeyFail) {
  RegKey doomed = Make("Doomed");
  ASSERT_EQ(plat::kOk, plat::KeySetDword(doomed, "v", 1));
  ASSERT_EQ(plat::kOk, plat::KeyDeleteSubkey(root_, "doomed"));

  char buffer[16];
  uint32_t size = sizeof buffer, type = 0, count = 0;
  RegKey opened = nullptr;
  bool created = false;
  struct Call {
    const char *what;
    long rc;
  } calls[] = {
      {"KeyQueryValue", plat::KeyQueryValue(doomed, "v", &type, buffer, &size)},
      {"KeySetString", plat::KeySetString(doomed, "v", "x")},
      {"KeySetDword", plat::KeySetDword(doomed, "w", 2)},
      {"KeyEnumSubkey", plat::KeyEnumSubkey(doomed, 0, buffer, &size)},
      {"KeyEnumValue", plat::KeyEnumValue(doomed, 0, buffer, &size)},
      {"KeyQueryInfo", plat::KeyQueryInfo(doomed, &count, nullptr, nullptr, nullptr)},
      {"KeyListValues",
       plat::KeyListValues(
           doomed,
           [](void *, const char *, uint32_t, uint32_t, const void *, uint32_t) -> long { return plat::kOk; },
           nullptr)},
      {"KeyDeleteValue", plat::KeyDeleteValue(doomed, "v")},
      {"KeyOpen ''", plat::KeyOpen(doomed, "", &opened)},
      {"KeyOpen sub", plat::KeyOpen(doomed, "sub", &opened)},
      {"KeyCreate sub", plat::KeyCreate(doomed, "sub", &opened, &created)},
      {"KeyDeleteSubkey ''", plat::KeyDeleteSubkey(doomed, "")},
      {"KeyDeleteSubkey sub", plat::KeyDeleteSubkey(doomed, "sub")},
  };
  for (const Call &call : calls)
    EXPECT_EQ(plat::kKeyDeleted, call.rc) << call.what;

  // A new key of the same name is another key.
  Make("Doomed");
  EXPECT_EQ(plat::kKeyDeleted, plat::KeySetDword(doomed, "v", 1));
  EXPECT_EQ(Names{}, Values(Open("Doomed")));
}

TEST_F(RegistryServiceTest, OddPaths) {
  RegKey key = nullptr;
  for (const char *path : {"\\Lead", "\\", "\\\\x"}) {
    EXPECT_EQ(plat::kBadPathName, plat::KeyCreate(root_, path, &key, nullptr)) << path;
    EXPECT_EQ(plat::kBadPathName, plat::KeyOpen(root_, path, &key)) << path;
    EXPECT_EQ(plat::kBadPathName, plat::KeyDeleteSubkey(root_, path)) << path;
  }
  EXPECT_EQ(plat::kBadPathName, plat::KeyOpen(nullptr, "\\Software", &key));

  // ".." and "." are names like any other.
  RegKey dots = Make("Dots");
  EXPECT_EQ(plat::kNotFound, plat::KeyOpen(dots, "..", &key));
  Make("..", dots);
  Make(".", dots);
  Make("x\\..\\y", dots);
  EXPECT_EQ((Names{".", "..", "x"}), Subkeys(dots));
  EXPECT_EQ(Names{"y"}, Subkeys(Open("Dots\\x\\..")));

  // Empty names, from doubled or trailing backslashes, are skipped.
  RegKey paths = Make("Paths");
  Make("p\\\\q", paths);
  Make("t\\", paths);
  EXPECT_EQ((Names{"p", "t"}), Subkeys(paths));
  EXPECT_EQ(Names{"q"}, Subkeys(Open("Paths\\\\p\\")));
  Open("Paths\\p\\\\\\q\\\\");
}

TEST_F(RegistryServiceTest, LongNames) {
  // Wine takes key names up to 256 characters and relative paths up to 260.
  RegKey key = Make("Long");
  const std::string longest(256, 'k'), tooLong(257, 'k');
  Make(longest.c_str(), key);
  EXPECT_EQ(Names{longest}, Subkeys(key));
  uint32_t maxName = 0;
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(key, nullptr, &maxName, nullptr, nullptr));
  EXPECT_EQ(256u, maxName);

  RegKey opened = nullptr;
  EXPECT_EQ(plat::kInvalidParameter, plat::KeyCreate(key, tooLong.c_str(), &opened, nullptr));
  EXPECT_EQ(plat::kInvalidParameter, plat::KeyOpen(key, tooLong.c_str(), &opened));
  EXPECT_EQ(plat::kInvalidParameter, plat::KeyDeleteSubkey(key, tooLong.c_str()));
  // The walk stops at a missing name before it reaches the long one.
  EXPECT_EQ(plat::kNotFound, plat::KeyOpen(key, ("ab\\" + tooLong).c_str(), &opened));
  // Creation keeps the parents it made before the long name.
  EXPECT_EQ(plat::kInvalidParameter, plat::KeyCreate(key, ("ab\\" + tooLong).c_str(), &opened, nullptr));
  EXPECT_EQ(Names{}, Subkeys(Open("ab", key)));

  const std::string path260 =
      std::string(99, 'a') + "\\" + std::string(99, 'b') + "\\" + std::string(60, 'c');
  Make(path260.c_str(), key);
  const std::string path261 = path260 + "d";
  EXPECT_EQ(plat::kMoreData, plat::KeyCreate(key, path261.c_str(), &opened, nullptr));
  EXPECT_EQ(plat::kMoreData, plat::KeyOpen(key, path261.c_str(), &opened));
  EXPECT_EQ(plat::kMoreData, plat::KeyDeleteSubkey(key, path261.c_str()));

  const std::string longValue(16383, 'v');
  EXPECT_EQ(plat::kOk, plat::KeySetDword(key, longValue.c_str(), 1));
  EXPECT_EQ(plat::kInvalidParameter, plat::KeySetDword(key, (longValue + "v").c_str(), 1));
  EXPECT_EQ(plat::kNotFound, plat::KeyDeleteValue(key, (longValue + "v").c_str()));
  EXPECT_EQ(Names{longValue}, Values(key));
}

TEST_F(RegistryServiceTest, CreateReportsWhetherItMadeTheKey) {
  struct Case {
    const char *path;
    bool created;
  } cases[] = {
      {"A\\B\\C", true}, {"a\\b\\c", false}, {"A\\B\\D", true}, {"a\\b", false}, {"A\\B\\C\\", false},
  };
  for (const Case &c : cases) {
    RegKey key = nullptr;
    bool created = !c.created;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(root_, c.path, &key, &created)) << c.path;
    EXPECT_EQ(c.created, created) << c.path;
    plat::KeyClose(key);
  }

  // A null or empty path gives a new handle on the parent itself. Wine reports
  // such a key as created.
  RegKey parent = Make("A");
  for (const char *path : {"", static_cast<const char *>(nullptr)}) {
    RegKey key = nullptr;
    bool created = false;
    ASSERT_EQ(plat::kOk, plat::KeyCreate(parent, path, &key, &created));
    EXPECT_TRUE(created);
    EXPECT_NE(parent, key);
    EXPECT_EQ(Names{"B"}, Subkeys(key));
    plat::KeyClose(key);
    ASSERT_EQ(plat::kOk, plat::KeyOpen(parent, path, &key));
    EXPECT_NE(parent, key);
    ASSERT_EQ(plat::kOk, plat::KeySetString(key, "through", "the new handle"));
    plat::KeyClose(key);
    EXPECT_EQ("the new handle", Text(parent, "through"));
  }
  RegKey hive = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyOpen(nullptr, "", &hive));
  RegKey software = nullptr;
  EXPECT_EQ(plat::kOk, plat::KeyOpen(hive, TestRoot().c_str(), &software));
  plat::KeyClose(software);
  plat::KeyClose(hive);
}

// Inside a unit, a key made below one the unit made is found again as it
// was made, by any spelling, however many keys were made since.
TEST_F(RegistryServiceTest, InsideAUnitCreateFindsKeysMadeInIt) {
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  RegKey fresh = Make("Fresh");
  constexpr uint32_t kKeys = 20;
  for (bool again : {false, true}) {
    for (uint32_t i = 0; i < kKeys; ++i) {
      const std::string name = (again ? "K" : "k") + std::to_string(i);
      RegKey key = nullptr;
      bool created = again;
      ASSERT_EQ(plat::kOk, plat::KeyCreate(fresh, name.c_str(), &key, &created)) << name;
      EXPECT_EQ(!again, created) << name;
      if (!again) {
        EXPECT_EQ(plat::kOk, plat::KeySetDword(key, "n", i));
      }
      uint32_t n = kKeys, size = sizeof n;
      EXPECT_EQ(plat::kOk, plat::KeyQueryValue(key, "n", nullptr, &n, &size));
      EXPECT_EQ(i, n) << name;
      plat::KeyClose(key);
    }
  }
  EXPECT_EQ(plat::kOk, plat::EndCall());
  EXPECT_EQ(kKeys, Subkeys(fresh).size());
}

// Consecutive indexes on one handle give what a fresh handle gives at each
// index, also when keys and values change between the calls.
TEST_F(RegistryServiceTest, EnumerationFollowsChanges) {
  RegKey key = Make("Many");
  const int kCount = 40;
  for (int i = 0; i < kCount; ++i) {
    int n = (i * 17) % kCount;  // made out of order
    char name[8];
    std::snprintf(name, sizeof name, "k%02d", n);
    Make(name, key);
    ASSERT_EQ(plat::kOk, plat::KeySetDword(key, name, static_cast<uint32_t>(n)));
  }
  auto atFresh = [&](bool values, uint32_t index) {
    RegKey fresh = nullptr;
    EXPECT_EQ(plat::kOk, plat::KeyOpen(root_, "Many", &fresh));
    char name[16];
    uint32_t size = sizeof name;
    long rc = values ? plat::KeyEnumValue(fresh, index, name, &size)
                     : plat::KeyEnumSubkey(fresh, index, name, &size);
    plat::KeyClose(fresh);
    return rc == plat::kOk ? std::string(name) : "<error " + std::to_string(rc) + ">";
  };
  auto at = [&](bool values, uint32_t index) {
    char name[16];
    uint32_t size = sizeof name;
    long rc =
        values ? plat::KeyEnumValue(key, index, name, &size) : plat::KeyEnumSubkey(key, index, name, &size);
    return rc == plat::kOk ? std::string(name) : "<error " + std::to_string(rc) + ">";
  };

  RegKey other = Open("Many");
  for (bool values : {false, true}) {
    SCOPED_TRACE(values ? "values" : "subkeys");
    for (uint32_t i = 0; i < 5; ++i)
      EXPECT_EQ(atFresh(values, i), at(values, i)) << i;
    EXPECT_EQ(at(values, 4), at(values, 4));
    // Changes through another handle between consecutive indexes: a removal,
    // then an addition.
    if (values)
      ASSERT_EQ(plat::kOk, plat::KeyDeleteValue(other, atFresh(values, 2).c_str()));
    else
      ASSERT_EQ(plat::kOk, plat::KeyDeleteSubkey(other, atFresh(values, 2).c_str()));
    for (uint32_t i = 5; i < 8; ++i)
      EXPECT_EQ(atFresh(values, i), at(values, i)) << i;
    if (values) {
      ASSERT_EQ(plat::kOk, plat::KeySetDword(other, "a-first", 1));
    } else {
      RegKey made = nullptr;
      ASSERT_EQ(plat::kOk, plat::KeyCreate(other, "a-first", &made, nullptr));
      plat::KeyClose(made);
    }
    for (uint32_t i = 8; i < 12; ++i)
      EXPECT_EQ(atFresh(values, i), at(values, i)) << i;
    // Out of order, and past the end.
    for (uint32_t i : {30u, 3u, 39u, 0u, 1u, 40u, 41u, 2u})
      EXPECT_EQ(atFresh(values, i), at(values, i)) << i;
    // Interleaved with the other list on the same handle.
    for (uint32_t i = 0; i < 10; ++i) {
      EXPECT_EQ(atFresh(values, i), at(values, i)) << i;
      EXPECT_EQ(atFresh(!values, i), at(!values, i)) << i;
    }
  }
}

// Inside a unit, counts, names and openings by name follow the unit's own
// changes, made through any handle, as they do outside one.
TEST_F(RegistryServiceTest, InsideAUnitKeysFollowTheUnitsChanges) {
  RegKey key = Make("Unit");
  for (const char *name : {"b", "d", "f"})
    Make(name, key);
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  RegKey other = Open("Unit");
  uint32_t subkeys = 0, longest = 0;
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(key, &subkeys, &longest, nullptr, nullptr));
  EXPECT_EQ(3u, subkeys);
  EXPECT_EQ((Names{"b", "d", "f"}), Subkeys(key));
  char name[4];
  uint32_t size = 1;
  EXPECT_EQ(plat::kMoreData, plat::KeyEnumSubkey(key, 0, name, &size));
  EXPECT_EQ(1u, size);
  plat::KeyClose(Open("b", key));
  plat::KeyClose(Open("D", key));  // another spelling of a listed name

  Make("long-name", other);
  ASSERT_EQ(plat::kOk, plat::KeyDeleteSubkey(other, "d"));
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(key, &subkeys, &longest, nullptr, nullptr));
  EXPECT_EQ(3u, subkeys);
  EXPECT_EQ(9u, longest);
  EXPECT_EQ((Names{"b", "f", "long-name"}), Subkeys(key));
  RegKey gone = nullptr;
  EXPECT_EQ(plat::kNotFound, plat::KeyOpen(key, "d", &gone));
  plat::KeyClose(Open("f", key));
  plat::KeyClose(Open("long-name", key));
  EXPECT_EQ(plat::kOk, plat::EndCall());
  EXPECT_EQ((Names{"b", "f", "long-name"}), Subkeys(key));
}

// Inside a unit, an enumeration on one handle goes on past keys made below
// it through another, one or several at a time, each made below the last.
TEST_F(RegistryServiceTest, InsideAUnitEnumerationFollowsKeysMade) {
  RegKey key = Make("Growing");
  for (const char *name : {"m", "p"})
    Make(name, key);
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  RegKey other = Open("Growing");
  auto at = [&](uint32_t index) {
    char name[16];
    uint32_t size = sizeof name;
    long rc = plat::KeyEnumSubkey(key, index, name, &size);
    return rc == plat::kOk ? std::string(name) : "<error " + std::to_string(rc) + ">";
  };
  const std::vector<std::vector<const char *>> made = {{"a"}, {"b", "c"}, {"n", "o", "z"}, {"d\\e"}};
  for (uint32_t round = 0; round < made.size(); ++round) {
    EXPECT_EQ(Subkeys(other)[round], at(round)) << round;
    for (const char *name : made[round])
      Make(name, other);
    EXPECT_EQ(Subkeys(other)[round + 1], at(round + 1)) << round;
  }
  EXPECT_EQ(plat::kOk, plat::EndCall());
  EXPECT_EQ((Names{"a", "b", "c", "d", "m", "n", "o", "p", "z"}), Subkeys(key));
}

TEST_F(RegistryServiceTest, ThreadsShareTheRegistry) {
  const int kThreads = 4, kEach = 50;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kEach; ++i) {
        std::string path = TestRoot() + "\\Threads\\t" + std::to_string(t) + "-" + std::to_string(i);
        RegKey key = nullptr;
        if (plat::KeyCreate(nullptr, path.c_str(), &key, nullptr) != plat::kOk ||
            plat::KeySetDword(key, "i", static_cast<uint32_t>(i)) != plat::kOk)
          ++failures[t];
        plat::KeyClose(key);
      }
    });
  }
  for (std::thread &thread : threads)
    thread.join();
  EXPECT_EQ(std::vector<int>(kThreads), failures);
  uint32_t subkeys = 0;
  ASSERT_EQ(plat::kOk, plat::KeyQueryInfo(Open("Threads"), &subkeys, nullptr, nullptr, nullptr));
  EXPECT_EQ(static_cast<uint32_t>(kThreads * kEach), subkeys);
}

TEST_F(RegistryServiceTest, ClosingAHandleTwiceFails) {
  RegKey key = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyOpen(root_, "", &key));
  EXPECT_EQ(plat::kOk, plat::KeyClose(key));
  EXPECT_EQ(plat::kInvalidHandle, plat::KeyClose(key));
}

}  // namespace
