// Writes the registry does not take: one write of each family fails as a
// whole and says so. Natively a real file-size limit in a child process,
// after which nothing a call acknowledged may be missing from the file; in
// both builds the registry's own writes failing through the fault seam.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "platform/faults.h"
#include "store/store.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "support/child_process.h"
#endif

namespace {

using testsupport::InstallRecord;

std::string Text(const std::function<int32_t(char *, int32_t *)> &read) {
  char buffer[64] = {};
  int32_t size = sizeof buffer;
  return read(buffer, &size) == 0 ? buffer : "<none>";
}

// What each family's write finds before it.
void MakeHive() {
  ASSERT_EQ(0, VkInstallCreator("abcd", 0));
  ASSERT_EQ(0, VkInstallCreator("gone", 0));
  ASSERT_EQ(0, ImRegister(InstallRecord(77, "install", 0)));
  ASSERT_EQ(0, UiInstallCreator("uimo"));
}

// One write of each family, and whether the hive holds its work.
struct Family {
  const char *name;
  std::function<int32_t()> write;
  std::function<bool()> done;
};

const std::vector<Family> &Families() {
  static const std::vector<Family> families = {
      {"Ov", [] { return OvSetValueString("Sec", "v", "x"); },
       [] {
         return Text([](char *b, int32_t *s) { return OvGetValueString("Sec", "v", b, s, ""); }) == "x";
       }},
      {"Vk set", [] { return VkSetCreatorName("abcd", "new.dll"); },
       [] { return Text([](char *b, int32_t *s) { return VkGetCreatorName("abcd", b, s); }) == "new.dll"; }},
      {"Vk install", [] { return VkInstallCreator("inst", 1); },
       [] { return VkGetCreatorType("inst") == 1; }},
      {"Vk remove", [] { return VkRemoveConduitByCreatorID("gone"); },
       [] { return VkGetCreatorType("gone") < 0; }},
      {"Im register", [] { return ImRegister(InstallRecord(88, "other", 0)); },
       [] { return Text([](char *b, int32_t *s) { return ImGetName(88, b, s); }) == "other"; }},
      {"Im name", [] { return ImSetName(77, "renamed"); },
       [] { return Text([](char *b, int32_t *s) { return ImGetName(77, b, s); }) == "renamed"; }},
      {"Nm", [] { return NmRegister("n.dll"); }, [] { return NmFind("n.dll") >= 0; }},
      {"Ui install", [] { return UiInstallCreator("uiin"); },
       [] {
         uint32_t word = 0;
         return UiGetCreatorDword("uiin", "Creator", &word, 0) == 0 && word != 0;
       }},
      {"Ui module", [] { return UiSetCreatorModule("uimo", "m.dll"); },
       [] { return Text([](char *b, int32_t *s) { return UiGetCreatorModule("uimo", b, s); }) == "m.dll"; }},
  };
  return families;
}

class FailedWrites : public testsupport::RegistryTest {};

// The registry refusing every write: each family fails and does nothing
// (on Windows, too, where the registry has no transactions to take back).
TEST_F(FailedWrites, EachFamilyReportsTheRegistrysRefusal) {
  for (const Family &family : Families()) {
    testsupport::CleanRegistry();
    MakeHive();
    for (faults::Op op : {faults::Op::KeyCreate, faults::Op::KeySetValue, faults::Op::KeyDeleteValue,
                          faults::Op::KeyDeleteSubkey})
      faults::FailFrom(op, 1, 5 /* ERROR_ACCESS_DENIED */);
    const int32_t rc = family.write();
    faults::Reset();
    EXPECT_LT(rc, 0) << family.name;
    EXPECT_FALSE(family.done()) << family.name;
  }
}

// One write of a call failing: the code the call gives for it. That the
// call then leaves the hive as it was is checked for every call and every
// failing registry call by the fault loops (fault_loops_test.cpp).
TEST_F(FailedWrites, EachCallGivesItsCodeForAFailedWrite) {
  struct Row {
    const char *call;
    void (*before)();
    int32_t (*write)();
    int nth;  // which value write fails
    int32_t code;
  } rows[] = {
      {"VkInstallCreator", [] {}, [] { return VkInstallCreator("abcd", 0); }, 1, ERR_REGISTRY_ACCESS},
      // "Creator" is written last, after "Priority" and "Conduit".
      {"VkInstallConduit", [] {},
       [] {
         testsupport::RecordImage image("abcd", 0, 2);
         image.Text(&ConduitInfoRecord::conduitOffset, "x.dll");
         void *block = image.Block();
         const int32_t rc = VkInstallConduit(block);
         testsupport::CallerFree(block);
         return rc;
       },
       3, ERR_REGISTRY_ACCESS},
      {"UiInstallCreator", [] {}, [] { return UiInstallCreator("abcd"); }, 1, ERR_REGISTRY_ACCESS},
      {"NmRegister", [] { ASSERT_EQ(0, NmRegister("a.dll")); }, [] { return NmRegister("b.dll"); }, 1,
       store::STORE_ERR_REGISTRY},
      {"NmRenameByIndex", [] { ASSERT_EQ(0, NmRegister("a.dll")); },
       [] { return NmRenameByIndex(0, "c.dll"); }, 1, store::STORE_ERR_REGISTRY},
      {"ImRegisterID", [] { testsupport::MakeKey("Zentrel Manager"); }, [] { return ImRegisterID(5); }, 1,
       ERR_UNABLE_TO_WRITE_ID},
      {"ImRegister, its module", [] { testsupport::MakeKey("Zentrel Manager"); },
       [] { return ImRegister(InstallRecord(6, "n", 0)); }, 3, ERR_REGISTRY_ACCESS},
      {"ImRegister, its ID last", [] { testsupport::MakeKey("Zentrel Manager"); },
       [] { return ImRegister(InstallRecord(6, "n", 0)); }, 6, ERR_REGISTRY_ACCESS},
  };
  for (const Row &row : rows) {
    testsupport::CleanRegistry();
    row.before();
    faults::FailNth(faults::Op::KeySetValue, row.nth);
    EXPECT_EQ(row.code, row.write()) << row.call;
    faults::Reset();
  }
}

#ifndef _WIN32

// A process writing under a file-size limit until the file can grow no
// more, then one write of each family: every call it was told succeeded is
// in the file as another process reads it, and each family's write past
// the limit is a failure.
TEST_F(FailedWrites, NothingAcknowledgedIsLostAtTheFileSizeLimit) {
  constexpr int kWrites = 1000;
  const size_t families = Families().size();
  auto *results = static_cast<int32_t *>(mmap(nullptr, sizeof(int32_t) * (kWrites + families),
                                              PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, static_cast<void *>(results));
  const std::string value(2048, 'v');
  const pid_t child = testsupport::Spawn([&] {
    MakeHive();
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    const struct rlimit limit = {256 * 1024, 256 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
      return 2;
    for (int i = 0; i < kWrites; ++i)
      results[i] = OvSetValueString("Big", ("v" + std::to_string(i)).c_str(), value.c_str());
    // Small writes fill what room is left, so that no write of a family fits.
    for (int i = 0; i < 100000 && OvSetValueString("Small", ("s" + std::to_string(i)).c_str(), "s") == 0;
         ++i) {
    }
    for (size_t i = 0; i < families; ++i)
      results[kWrites + i] = Families()[i].write();
    return 0;
  });
  ASSERT_EQ(0, testsupport::ExitCode(child));

  int acknowledged = 0;
  for (int i = 0; i < kWrites; ++i) {
    ASSERT_TRUE(results[i] == 0 || results[i] == ERR_REGISTRY_ACCESS) << i << ": " << results[i];
    if (results[i] != 0)
      continue;
    ++acknowledged;
    char buffer[4096];
    int32_t size = sizeof buffer;
    ASSERT_EQ(0, OvGetValueString("Big", ("v" + std::to_string(i)).c_str(), buffer, &size, ""))
        << "write " << i << " was acknowledged and is missing";
    EXPECT_EQ(value, buffer);
  }
  EXPECT_GT(acknowledged, 0);
  EXPECT_LT(acknowledged, kWrites) << "the limit was never reached";
  for (size_t i = 0; i < families; ++i) {
    const Family &family = Families()[i];
    EXPECT_LT(results[kWrites + i], 0) << family.name << " past the limit";
    EXPECT_FALSE(family.done()) << family.name << " failed and is in the file";
  }
  munmap(results, sizeof(int32_t) * (kWrites + families));
}

// An import whose second key the registry refuses (a path over its limit,
// which the file's syntax allows) keeps nothing of what it wrote before.
TEST_F(FailedWrites, AnImportThatFailsMidwayKeepsNothing) {
  const std::string file = std::string(std::getenv("VELKOR_REGISTRY")) + ".reg";
  const std::string root = "[HKEY_CURRENT_USER\\Software\\Norvale\\Orvik Desktop\\";
  {
    std::FILE *out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(nullptr, out);
    const std::string text = "REGEDIT4\r\n\r\n" + root + "First]\r\n\"a\"=\"1\"\r\n\r\n" + root +
                             std::string(300, 'x') + "]\r\n\"b\"=\"2\"\r\n";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  const std::string command = std::string(VELKOR_TOOL_FILE) + " import '" + file + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::remove(file.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  char buffer[8];
  int32_t size = sizeof buffer;
  EXPECT_EQ(0, OvGetValueString("First", "a", buffer, &size, "none"));
  EXPECT_STREQ("none", buffer) << "the import kept its first write";
}

#endif

}  // namespace
