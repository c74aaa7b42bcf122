// The sync manager's settings and free access to desktop values.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "include/velkor.h"
#include "store/store.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

class Settings : public testsupport::RegistryTest {};

// A text of the sync manager's own section.
std::string ManagerText(const char *valueName) {
  return testsupport::StoredText("Zentrel Manager", valueName);
}

TEST_F(Settings, ComPorts) {
  EXPECT_EQ(ERR_INVALID_PORT_TYPE, VkSetComPort(2, "COM1"));
  EXPECT_EQ(ERR_INVALID_POINTER, VkSetComPort(2, nullptr));
  EXPECT_EQ(0, VkSetComPort(0, "COM1"));
  EXPECT_EQ(0, VkSetComPort(1, "COM2"));
  EXPECT_EQ("COM1", ManagerText("DirectComPort"));
  EXPECT_EQ("COM2", ManagerText("ModemComPort"));

  char buffer[16] = "zz";
  int32_t size = 16;
  EXPECT_EQ(0, VkGetComPort(1, buffer, &size));
  EXPECT_STREQ("COM2", buffer);
  EXPECT_EQ(5, size);
  EXPECT_EQ(ERR_INVALID_POINTER, VkGetComPort(7, nullptr, nullptr));
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, VkGetComPort(7, buffer, nullptr));
  EXPECT_EQ(ERR_INVALID_PORT_TYPE, VkGetComPort(-1, buffer, &size));
}

TEST_F(Settings, MissingTextsReadAsEmpty) {
  using Getter = int32_t(VELKOR_API *)(char *, int32_t *);
  const Getter getters[] = {VkGetBackupConduit, VkGetCorePath, VkGetZentrelExecPath};
  for (Getter get : getters) {
    char buffer[10] = "zzz";
    int32_t size = 10;
    EXPECT_EQ(0, get(buffer, &size));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(1, size);
    size = 0;
    EXPECT_EQ(ERR_BUFFER_TOO_SMALL, get(buffer, &size));
    EXPECT_EQ(1, size);
  }
  char buffer[10];
  int32_t size = 10;
  EXPECT_EQ(0, VkGetComPort(1, buffer, &size));
  EXPECT_EQ(1, size);
}

TEST_F(Settings, TextSettingsRoundTrip) {
  EXPECT_EQ(0, VkSetBackupConduit("backup.dll"));
  EXPECT_EQ(0, VkSetCorePath("C:\\Desk"));
  EXPECT_EQ(0, VkSetZentrelExecPath("C:\\Desk\\Zentrel.exe"));
  EXPECT_EQ(ERR_INVALID_POINTER, VkSetBackupConduit(nullptr));
  EXPECT_EQ(ERR_INVALID_POINTER, VkSetCorePath(nullptr));
  EXPECT_EQ(ERR_INVALID_POINTER, VkSetZentrelExecPath(nullptr));
  char buffer[32];
  int32_t size = 32;
  EXPECT_EQ(0, VkGetBackupConduit(buffer, &size));
  EXPECT_STREQ("backup.dll", buffer);
  size = 32;
  EXPECT_EQ(0, VkGetCorePath(buffer, &size));
  EXPECT_STREQ("C:\\Desk", buffer);
  size = 32;
  EXPECT_EQ(0, VkGetZentrelExecPath(buffer, &size));
  EXPECT_STREQ("C:\\Desk\\Zentrel.exe", buffer);
  char core[32];
  size = 32;
  ASSERT_EQ(store::STORE_OK, store::ReadString("Core", "ZentrelPath", core, &size, nullptr));
  EXPECT_STREQ("C:\\Desk\\Zentrel.exe", core);
}

TEST_F(Settings, TextSettingOverANumberIsRefused) {
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Core", "Path", 5));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkSetCorePath("C:\\x"));
  uint32_t value = 0;
  EXPECT_EQ(store::STORE_OK, store::ReadDword("Core", "Path", &value, 0));
  EXPECT_EQ(5u, value);
}

TEST_F(Settings, NotifierNames) {
  struct Case {
    int32_t number;
    const char *valueName;
  } cases[] = {{0, "Notifier0"},
               {12, "Notifier12"},
               {-3, "Notifier-3"},
               {INT32_MAX, "Notifier2147483647"},
               {INT32_MIN, "Notifier-2147483648"}};
  for (const Case &c : cases) {
    EXPECT_EQ(0, VkSetNotifierDll(c.number, "mod.dll"));
    EXPECT_EQ("mod.dll", ManagerText(c.valueName)) << c.valueName;
    char buffer[16];
    int32_t size = 16;
    EXPECT_EQ(0, VkGetNotifierDll(c.number, buffer, &size));
    EXPECT_STREQ("mod.dll", buffer);
    EXPECT_EQ(8, size);
  }
  EXPECT_EQ(ERR_INVALID_POINTER, VkSetNotifierDll(1, nullptr));
}

TEST_F(Settings, EmptyOrMissingNotifierIsAnInvalidName) {
  char buffer[16];
  int32_t size = 16;
  EXPECT_EQ(ERR_INVALID_VALUE_NAME, VkGetNotifierDll(4, buffer, &size));
  EXPECT_EQ(1, size);
  ASSERT_EQ(0, VkSetNotifierDll(5, ""));
  size = 16;
  EXPECT_EQ(ERR_INVALID_VALUE_NAME, VkGetNotifierDll(5, buffer, &size));
  EXPECT_EQ(1, size);
  // The lower-case names of the notifier list are the same values.
  ASSERT_EQ(store::STORE_OK, store::WriteString("Zentrel Manager", "notifier6", "n6.dll"));
  size = 3;
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, VkGetNotifierDll(6, buffer, &size));
  EXPECT_EQ(7, size);
}

TEST_F(Settings, PcIdentifier) {
  uint32_t id = 0;
  EXPECT_EQ(0, VkGetPCIdentifier(&id));
  EXPECT_EQ(0xFFFFFFFFu, id);
  EXPECT_EQ(ERR_INVALID_POINTER, VkGetPCIdentifier(nullptr));
  EXPECT_EQ(0, VkSetPCIdentifier(1234));
  EXPECT_EQ(0, VkGetPCIdentifier(&id));
  EXPECT_EQ(1234u, id);
  ASSERT_EQ(store::STORE_OK, store::DeleteKeyOrValue("Zentrel Manager", "PCIdentifier"));
  ASSERT_EQ(store::STORE_OK, store::WriteString("Zentrel Manager", "PCIdentifier", "42"));
  EXPECT_EQ(0, VkGetPCIdentifier(&id));
  EXPECT_EQ(42u, id);
  EXPECT_EQ(ERR_REGISTRY_ACCESS, VkSetPCIdentifier(1));
}

TEST_F(Settings, DesktopValueDwords) {
  uint32_t value = 0;
  EXPECT_EQ(0, OvGetValueDword("Prefs", "Missing", &value, 7));
  EXPECT_EQ(7u, value);
  value = 0;
  EXPECT_EQ(ERR_REGISTRY_ACCESS, OvGetValueDword(nullptr, "v", &value, 7));
  EXPECT_EQ(7u, value);  // the default after any failure
  EXPECT_EQ(ERR_INVALID_POINTER, OvGetValueDword("Prefs", "v", nullptr, 7));
  EXPECT_EQ(ERR_INVALID_VALUE_NAME, OvSetValueDword("Prefs", "", 1));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, OvSetValueDword("", "v", 1));
  EXPECT_EQ(0, OvSetValueDword("Prefs", "v", 9));
  EXPECT_EQ(0, OvGetValueDword("Prefs", "v", &value, 7));
  EXPECT_EQ(9u, value);

  ASSERT_EQ(0, OvSetValueString("Prefs", "t", "txt"));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, OvSetValueDword("Prefs", "t", 1));
  char buffer[8];
  int32_t size = 8;
  EXPECT_EQ(0, OvGetValueString("Prefs", "t", buffer, &size, nullptr));
  EXPECT_STREQ("txt", buffer);
}

TEST_F(Settings, ManagerDwordsCopyOnlyOnSuccess) {
  EXPECT_EQ(0, OvSetZentrelValueDword("Foo", "n", 5));
  uint32_t value = 0;
  EXPECT_EQ(store::STORE_OK, store::ReadDword("Zentrel Manager\\Foo", "n", &value, 0));
  EXPECT_EQ(5u, value);
  value = 0;
  EXPECT_EQ(0, OvGetZentrelValueDword("Foo", "n", &value, 1));
  EXPECT_EQ(5u, value);
  EXPECT_EQ(0, OvGetZentrelValueDword("Foo", "missing", &value, 3));
  EXPECT_EQ(3u, value);
  value = 11;
  EXPECT_EQ(ERR_INVALID_VALUE_NAME, OvGetZentrelValueDword("Foo", nullptr, &value, 3));
  EXPECT_EQ(11u, value);
  EXPECT_EQ(ERR_INVALID_POINTER, OvGetZentrelValueDword("Foo", "n", nullptr, 3));
  const std::string longSub(245, 's');  // with "Zentrel Manager\" past 260
  EXPECT_EQ(ERR_REGISTRY_ACCESS, OvSetZentrelValueDword(longSub.c_str(), "n", 1));
  EXPECT_EQ(0, OvSetZentrelValueDword(std::string(244, 's').c_str(), "n", 1));
}

TEST_F(Settings, ManagerStringsWithEmptySubsection) {
  EXPECT_EQ(0, OvSetZentrelValueString("", "s", "top"));
  EXPECT_EQ(0, OvSetZentrelValueString(nullptr, "s2", "top2"));
  EXPECT_EQ("top", ManagerText("s"));
  EXPECT_EQ("top2", ManagerText("s2"));
  char buffer[8];
  int32_t size = 8;
  EXPECT_EQ(0, OvGetZentrelValueString(nullptr, "s", buffer, &size, nullptr));
  EXPECT_STREQ("top", buffer);
  EXPECT_EQ(4, size);
}

TEST_F(Settings, DesktopValueStrings) {
  char buffer[8] = "zz";
  int32_t size = 8;
  EXPECT_EQ(ERR_INVALID_POINTER, OvGetValueString("Prefs", "missing", buffer, &size, nullptr));
  EXPECT_EQ(8, size);
  EXPECT_EQ(ERR_INVALID_POINTER, OvGetValueString("Prefs", "missing", buffer, nullptr, "d"));
  size = 1;
  EXPECT_EQ(ERR_BUFFER_TOO_SMALL, OvGetZentrelValueString("Sub", "missing", buffer, &size, "x"));
  EXPECT_EQ(2, size);
  size = 2;
  EXPECT_EQ(0, OvGetZentrelValueString("Sub", "missing", buffer, &size, "x"));
  EXPECT_STREQ("x", buffer);
  EXPECT_EQ(ERR_INVALID_POINTER, OvSetValueString("Prefs", "v", nullptr));
  EXPECT_EQ(ERR_INVALID_POINTER, OvSetZentrelValueString("Sub", "v", nullptr));
  ASSERT_EQ(0, OvSetZentrelValueDword("Sub", "n", 1));
  EXPECT_EQ(ERR_REGISTRY_ACCESS, OvSetZentrelValueString("Sub", "n", "x"));
}

}  // namespace
