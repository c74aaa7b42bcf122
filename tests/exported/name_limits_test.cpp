// Section and value names are read no further than one byte past the longest
// name a function accepts: a name without its terminator that ends at the end
// of the caller's readable memory is refused as too long.
#include <gtest/gtest.h>

#include <string>

#include "include/velkor.h"
#include "store/store.h"
#include "support/guarded_memory.h"
#include "support/registry_fixture.h"

namespace {

constexpr uint32_t kInstallId = 7;

// Every function that takes a caller's value name, with the section (or
// subsection) it is given where it takes one.
struct Function {
  const char *name;
  bool takesSection;
  int32_t (*call)(const char *section, const char *valueName);
};

char buffer[16];
int32_t size;
uint32_t number;

const Function kFunctions[] = {
    {"OvSetValueDword", true, [](const char *s, const char *v) { return OvSetValueDword(s, v, 1); }},
    {"OvGetValueDword", true, [](const char *s, const char *v) { return OvGetValueDword(s, v, &number, 1); }},
    {"OvSetValueString", true, [](const char *s, const char *v) { return OvSetValueString(s, v, "t"); }},
    {"OvGetValueString", true,
     [](const char *s, const char *v) { return OvGetValueString(s, v, buffer, &(size = 16), "d"); }},
    {"OvSetZentrelValueDword", true,
     [](const char *s, const char *v) { return OvSetZentrelValueDword(s, v, 1); }},
    {"OvGetZentrelValueDword", true,
     [](const char *s, const char *v) { return OvGetZentrelValueDword(s, v, &number, 1); }},
    {"OvSetZentrelValueString", true,
     [](const char *s, const char *v) { return OvSetZentrelValueString(s, v, "t"); }},
    {"OvGetZentrelValueString", true,
     [](const char *s, const char *v) { return OvGetZentrelValueString(s, v, buffer, &(size = 16), "d"); }},
    {"VkSetCreatorValueDword", false,
     [](const char *, const char *v) { return VkSetCreatorValueDword("abcd", v, 1); }},
    {"VkGetCreatorValueDword", false,
     [](const char *, const char *v) { return VkGetCreatorValueDword("abcd", v, &number, 1); }},
    {"VkSetCreatorValueString", false,
     [](const char *, const char *v) { return VkSetCreatorValueString("abcd", v, "t"); }},
    {"VkGetCreatorValueString", false,
     [](const char *, const char *v) {
       return VkGetCreatorValueString("abcd", v, buffer, &(size = 16), "d");
     }},
    {"UiSetCreatorDword", false, [](const char *, const char *v) { return UiSetCreatorDword("abcd", v, 1); }},
    {"UiGetCreatorDword", false,
     [](const char *, const char *v) { return UiGetCreatorDword("abcd", v, &number, 1); }},
    {"UiSetCreatorString", false,
     [](const char *, const char *v) { return UiSetCreatorString("abcd", v, "t"); }},
    {"UiGetCreatorString", false,
     [](const char *, const char *v) { return UiGetCreatorString("abcd", v, buffer, &(size = 16), "d"); }},
    {"ImSetDWord", false, [](const char *, const char *v) { return ImSetDWord(kInstallId, v, 1); }},
    {"ImGetDWord", false, [](const char *, const char *v) { return ImGetDWord(kInstallId, v, &number, 1); }},
    {"ImSetString", false, [](const char *, const char *v) { return ImSetString(kInstallId, v, "t"); }},
    {"ImGetString", false,
     [](const char *, const char *v) { return ImGetString(kInstallId, v, buffer, &(size = 16), "d"); }},
};

class NameLimits : public testsupport::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_EQ(0, VkInstallCreator("abcd", 0));
    ASSERT_EQ(0, UiInstallCreator("abcd"));
    ASSERT_EQ(0, ImRegisterID(kInstallId));
  }
};

TEST_F(NameLimits, ANameIsReadNoFurtherThanItsLimit) {
  testsupport::GuardedBytes memory;
  const size_t limit = store::kMaxPath;
  const size_t subsectionLimit = limit - sizeof "Zentrel Manager\\" + 1;
  char fill = 'A';  // each function its own names, so no value meets one of the other type
  for (const Function &f : kFunctions) {
    ++fill;
    // The longest name, its terminator the last readable byte, is taken.
    EXPECT_EQ(0, f.call("Section", memory.Place(std::string(limit, fill) + '\0'))) << f.name;
    // One byte more and no terminator: too long, and nothing read past it.
    EXPECT_EQ(ERR_INVALID_VALUE_NAME, f.call("Section", memory.Place(std::string(limit + 1, fill))))
        << f.name;
    if (!f.takesSection)
      continue;
    EXPECT_EQ(0, f.call(memory.Place(std::string(subsectionLimit, fill) + '\0'), "v")) << f.name;
    EXPECT_EQ(ERR_REGISTRY_ACCESS, f.call(memory.Place(std::string(limit + 1, fill)), "v")) << f.name;
  }
}

}  // namespace
