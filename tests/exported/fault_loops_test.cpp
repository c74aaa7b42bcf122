// Every exported function that uses the registry, with its 1st, 2nd, ...
// registry call failing, and separately its 1st, 2nd, ... allocation and
// lock, until it runs without meeting the fault, and with its unit's commit
// failing: each time no key is left open, the registry is as it was unless
// the call reported success or its contract keeps the work done before a
// failure, and a call that reports success did all it does without the
// fault. Natively, where the sanitizers also see every leak and stray access.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "include/velkor_global.h"
#include "platform/faults.h"
#include "store/raw_values.h"
#include "store/store.h"
#include "support/child_process.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"

namespace {

using testsupport::InstallRecord;

// Every key below the desktop root with every value, type and bytes.
std::map<std::string, std::string> Hive() {
  std::map<std::string, std::string> hive;
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string section = pending.back();
    pending.pop_back();
    std::vector<std::string> subkeys;
    std::vector<store::RawValue> values;
    if (store::ReadSection(section, &subkeys, &values) != store::STORE_OK) {
      hive[section] = "<unreadable>";
      continue;
    }
    std::string &entry = hive[section];
    for (const store::RawValue &value : values)
      entry += value.name + ":" + std::to_string(value.type) + "=" + value.data + ";";
    for (const std::string &subkey : subkeys)
      pending.push_back(section.empty() ? subkey : section + "\\" + subkey);
  }
  return hive;
}

// A conduit record in a movable block, as a caller hands it over.
void *ConduitRecord(const char *creator) {
  const char texts[] = "c.dll\0dir\0f\0r\0u\0n\0i";
  const int32_t header = static_cast<int32_t>(sizeof(ConduitInfoRecord));
  void *block = GlobalAlloc(GHND, sizeof(ConduitInfoRecord) + sizeof texts);
  auto *record = static_cast<ConduitInfoRecord *>(GlobalLock(block));
  record->version = 100;
  record->totalSize = static_cast<int32_t>(sizeof(ConduitInfoRecord) + sizeof texts);
  std::memcpy(record->creatorText, creator, 4);
  record->priority = 2;
  int32_t *offsets[] = {&record->conduitOffset, &record->directoryOffset, &record->fileOffset,
                        &record->remoteOffset,  &record->userOffset,      &record->nameOffset,
                        &record->infoOffset};
  int32_t at = header;
  for (int32_t *offset : offsets) {
    *offset = at;
    at += static_cast<int32_t>(std::strlen(texts + (at - header))) + 1;
  }
  std::memcpy(record + 1, texts, sizeof texts);
  GlobalUnlock(block);
  return block;
}

// The hive every call runs on: a conduit of each kind, a UI module, an
// install conduit, two notifiers, the manager's settings and desktop values.
void MakeHive() {
  ASSERT_EQ(0, VkInstallCreator("abcd", 0));
  ASSERT_EQ(0, VkSetCreatorName("abcd", "c.dll"));
  ASSERT_EQ(0, VkSetCreatorPriority("abcd", 2));
  ASSERT_EQ(0, VkInstallCreator("efgh", 1));
  ASSERT_EQ(0, UiInstallCreator("uimo"));
  ASSERT_EQ(0, UiSetCreatorModule("uimo", "ui.dll"));
  ASSERT_EQ(0, ImRegister(InstallRecord(77)));
  ASSERT_EQ(0, NmRegister("n1.dll"));
  ASSERT_EQ(0, NmRegister("n2.dll"));
  ASSERT_EQ(0, VkSetComPort(0, "COM1"));
  ASSERT_EQ(0, VkSetBackupConduit("b.dll"));
  ASSERT_EQ(0, VkSetPCIdentifier(9));
  ASSERT_EQ(0, VkSetCorePath("C:\\Core"));
  ASSERT_EQ(0, VkSetZentrelExecPath("C:\\Core\\Zentrel.exe"));
  ASSERT_EQ(0, OvSetValueString("Sec", "s", "text"));
  ASSERT_EQ(0, OvSetValueDword("Sec", "d", 1));
  ASSERT_EQ(0, OvSetZentrelValueString("Sub", "s", "text"));
  ASSERT_EQ(0, OvSetZentrelValueDword("Sub", "d", 1));
}

struct Row {
  const char *name;
  std::function<int32_t()> call;
  // The contract keeps what the call did before a failure.
  bool keepsPartialWork = false;
  // The contract reports success whatever failed (the restore).
  bool reportsFailures = true;
};

char text[300];
int32_t size = 0;
uint32_t word = 0;
CreatorListRecord list[100];

int32_t Sized(const std::function<int32_t()> &call) {
  size = sizeof text;
  return call();
}

const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      // The conduit catalogue.
      {"VkGetConduitCount", [] { return VkGetConduitCount(); }},
      {"VkGetCreatorIDList",
       [] {
         return Sized([] {
           size = 100;
           return VkGetCreatorIDList(list, &size);
         });
       }},
      {"VkGetConduitCreatorID", [] { return Sized([] { return VkGetConduitCreatorID(0, text, &size); }); }},
      {"VkInstallConduit",
       [] {
         void *block = ConduitRecord("newc");
         const int32_t rc = VkInstallConduit(block);
         GlobalFree(block);
         return rc;
       },
       true},
      {"VkInstallCreator", [] { return VkInstallCreator("newc", 1); }},
      {"VkRemoveConduitByCreatorID", [] { return VkRemoveConduitByCreatorID("efgh"); }, true},
      {"VkGetConduitByCreator",
       [] {
         VkMemHandle record = nullptr;
         const int32_t rc = VkGetConduitByCreator("abcd", &record);
         if (record)
           GlobalFree(record);
         return rc;
       }},
      {"VkGetCreatorType", [] { return VkGetCreatorType("efgh"); }},
      {"VkGetCreatorRegPath", [] { return Sized([] { return VkGetCreatorRegPath("abcd", text, &size); }); }},
      {"VkSetCreatorPriority", [] { return VkSetCreatorPriority("abcd", 4); }},
      {"VkGetCreatorPriority", [] { return VkGetCreatorPriority("abcd", &word); }},
      {"VkSetCreatorIntegrate", [] { return VkSetCreatorIntegrate("abcd", 1); }},
      {"VkGetCreatorIntegrate", [] { return VkGetCreatorIntegrate("abcd", &word); }},
      {"VkSetCreatorName", [] { return VkSetCreatorName("abcd", "x.dll"); }},
      {"VkGetCreatorName", [] { return Sized([] { return VkGetCreatorName("abcd", text, &size); }); }},
      {"VkSetCreatorDirectory", [] { return VkSetCreatorDirectory("abcd", "d"); }},
      {"VkGetCreatorDirectory",
       [] { return Sized([] { return VkGetCreatorDirectory("abcd", text, &size); }); }},
      {"VkSetCreatorRemote", [] { return VkSetCreatorRemote("abcd", "r"); }},
      {"VkGetCreatorRemote", [] { return Sized([] { return VkGetCreatorRemote("abcd", text, &size); }); }},
      {"VkSetCreatorUser", [] { return VkSetCreatorUser("abcd", "u"); }},
      {"VkGetCreatorUser", [] { return Sized([] { return VkGetCreatorUser("abcd", text, &size); }); }},
      {"VkSetCreatorTitle", [] { return VkSetCreatorTitle("abcd", "t"); }},
      {"VkGetCreatorTitle", [] { return Sized([] { return VkGetCreatorTitle("abcd", text, &size); }); }},
      {"VkSetCreatorInfo", [] { return VkSetCreatorInfo("abcd", "i"); }},
      {"VkGetCreatorInfo", [] { return Sized([] { return VkGetCreatorInfo("abcd", text, &size); }); }},
      {"VkSetCreatorModule", [] { return VkSetCreatorModule("abcd", "m"); }},
      {"VkGetCreatorModule", [] { return Sized([] { return VkGetCreatorModule("abcd", text, &size); }); }},
      {"VkSetCreatorArgument", [] { return VkSetCreatorArgument("abcd", "a"); }},
      {"VkGetCreatorArgument",
       [] { return Sized([] { return VkGetCreatorArgument("abcd", text, &size); }); }},
      {"VkSetCreatorFile", [] { return VkSetCreatorFile("abcd", "f"); }},
      {"VkGetCreatorFile", [] { return Sized([] { return VkGetCreatorFile("abcd", text, &size); }); }},
      {"VkSetCreatorValueDword", [] { return VkSetCreatorValueDword("abcd", "Own", 5); }},
      {"VkGetCreatorValueDword", [] { return VkGetCreatorValueDword("abcd", "Priority", &word, 0); }},
      {"VkSetCreatorValueString", [] { return VkSetCreatorValueString("abcd", "OwnText", "x"); }},
      {"VkGetCreatorValueString",
       [] { return Sized([] { return VkGetCreatorValueString("abcd", "Conduit", text, &size, ""); }); }},
      // The manager's settings and the desktop values.
      {"VkSetComPort", [] { return VkSetComPort(1, "COM2"); }},
      {"VkGetComPort", [] { return Sized([] { return VkGetComPort(0, text, &size); }); }},
      {"VkSetBackupConduit", [] { return VkSetBackupConduit("c.dll"); }},
      {"VkGetBackupConduit", [] { return Sized([] { return VkGetBackupConduit(text, &size); }); }},
      {"VkSetNotifierDll", [] { return VkSetNotifierDll(7, "seven.dll"); }},
      {"VkGetNotifierDll", [] { return Sized([] { return VkGetNotifierDll(0, text, &size); }); }},
      {"VkSetPCIdentifier", [] { return VkSetPCIdentifier(10); }},
      {"VkGetPCIdentifier", [] { return VkGetPCIdentifier(&word); }},
      {"VkGetCorePath", [] { return Sized([] { return VkGetCorePath(text, &size); }); }},
      {"VkSetCorePath", [] { return VkSetCorePath("C:\\Other"); }},
      {"VkGetZentrelExecPath", [] { return Sized([] { return VkGetZentrelExecPath(text, &size); }); }},
      {"VkSetZentrelExecPath", [] { return VkSetZentrelExecPath("C:\\Other\\Zentrel.exe"); }},
      {"OvSetValueDword", [] { return OvSetValueDword("Sec", "d2", 2); }},
      {"OvGetValueDword", [] { return OvGetValueDword("Sec", "d", &word, 0); }},
      {"OvSetValueString", [] { return OvSetValueString("Sec", "s2", "t"); }},
      {"OvGetValueString",
       [] { return Sized([] { return OvGetValueString("Sec", "s", text, &size, ""); }); }},
      {"OvSetZentrelValueDword", [] { return OvSetZentrelValueDword("Sub", "d2", 2); }},
      {"OvGetZentrelValueDword", [] { return OvGetZentrelValueDword("Sub", "d", &word, 0); }},
      {"OvSetZentrelValueString", [] { return OvSetZentrelValueString("Sub", "s2", "t"); }},
      {"OvGetZentrelValueString",
       [] { return Sized([] { return OvGetZentrelValueString("Sub", "s", text, &size, ""); }); }},
      {"VkRestoreZentrelSettings", [] { return VkRestoreZentrelSettings(0); }, true, false},
      // UI modules.
      {"UiGetCount", [] { return UiGetCount(); }},
      {"UiGetCreatorIDList",
       [] {
         return Sized([] {
           size = 100;
           return UiGetCreatorIDList(list, &size);
         });
       }},
      {"UiGetCreatorID", [] { return Sized([] { return UiGetCreatorID(0, text, &size); }); }},
      {"UiInstallCreator", [] { return UiInstallCreator("newu"); }},
      {"UiRemoveByCreatorID", [] { return UiRemoveByCreatorID("uimo"); }, true},
      {"UiSetCreatorModule", [] { return UiSetCreatorModule("uimo", "m.dll"); }},
      {"UiGetCreatorModule", [] { return Sized([] { return UiGetCreatorModule("uimo", text, &size); }); }},
      {"UiSetCreatorDirectory", [] { return UiSetCreatorDirectory("uimo", "d"); }},
      {"UiGetCreatorDirectory",
       [] { return Sized([] { return UiGetCreatorDirectory("uimo", text, &size); }); }},
      {"UiSetCreatorFile", [] { return UiSetCreatorFile("uimo", "f"); }},
      {"UiGetCreatorFile", [] { return Sized([] { return UiGetCreatorFile("uimo", text, &size); }); }},
      {"UiSetCreatorDword", [] { return UiSetCreatorDword("uimo", "n", 3); }},
      {"UiGetCreatorDword", [] { return UiGetCreatorDword("uimo", "Creator", &word, 0); }},
      {"UiSetCreatorString", [] { return UiSetCreatorString("uimo", "s", "t"); }},
      {"UiGetCreatorString",
       [] { return Sized([] { return UiGetCreatorString("uimo", "Module", text, &size, ""); }); }},
      // Install conduits.
      {"ImRegister", [] { return ImRegister(InstallRecord(88)); }, true},
      {"ImRegisterID", [] { return ImRegisterID(88); }},
      {"ImUnregisterID", [] { return ImUnregisterID(77); }, true},
      {"ImSetDirectory", [] { return ImSetDirectory(77, "d"); }},
      {"ImSetExtension", [] { return ImSetExtension(77, "e"); }},
      {"ImSetMask", [] { return ImSetMask(77, 1); }},
      {"ImSetModule", [] { return ImSetModule(77, "m"); }},
      {"ImSetName", [] { return ImSetName(77, "n"); }},
      {"ImSetPrerequisites", [] { return ImSetPrerequisites(77, 1); }},
      {"ImSetDWord", [] { return ImSetDWord(77, "Own", 1); }},
      {"ImSetString", [] { return ImSetString(77, "OwnText", "t"); }},
      {"ImGetDirectory", [] { return Sized([] { return ImGetDirectory(77, text, &size); }); }},
      {"ImGetExtension", [] { return Sized([] { return ImGetExtension(77, text, &size); }); }},
      {"ImGetMask", [] { return ImGetMask(77, &word); }},
      {"ImGetModule", [] { return Sized([] { return ImGetModule(77, text, &size); }); }},
      {"ImGetName", [] { return Sized([] { return ImGetName(77, text, &size); }); }},
      {"ImGetPrerequisites", [] { return ImGetPrerequisites(77, &word); }},
      {"ImGetDWord", [] { return ImGetDWord(77, "Mask", &word, 0); }},
      {"ImGetString", [] { return Sized([] { return ImGetString(77, "Name", text, &size, nullptr); }); }},
      // Notifiers.
      {"NmRegister", [] { return NmRegister("n3.dll"); }},
      // A deletion that cannot be confirmed is reported as failed.
      {"NmUnregister", [] { return NmUnregister("n1.dll"); }, true},
      {"NmGetCount", [] { return NmGetCount(&size); }},
      {"NmFind", [] { return NmFind("n2.dll"); }},
      {"NmGetByIndex", [] { return Sized([] { return NmGetByIndex(1, text, &size); }); }},
      {"NmRenameByIndex", [] { return NmRenameByIndex(0, "renamed.dll"); }, true},
  };
  return rows;
}

// The hive as a fresh connection of another process finds it in the file:
// true when it is expected.
bool FileHolds(const std::map<std::string, std::string> &expected) {
  const pid_t child = testsupport::Spawn([&] { return Hive() == expected ? 0 : 1; });
  return testsupport::ExitCode(child) == 0;
}

// What a row does without a fault, from the hive MakeHive makes.
struct Outcome {
  int32_t rc = 0;
  std::map<std::string, std::string> hive;
};

// One test of each kind per row, so that a parallel run spreads the loops.
class FaultLoops : public testsupport::RegistryTest, public ::testing::WithParamInterface<size_t> {
 protected:
  const Row &row() const { return Rows()[GetParam()]; }

  const Outcome &FaultFree() {
    if (!faultFree_) {
      testsupport::CleanRegistry();
      MakeHive();
      faultFree_ = true;
      outcome_.rc = row().call();
      outcome_.hive = Hive();
    }
    return outcome_;
  }

  // Runs the row with the nth call of op failing, on a fresh hive; false
  // once the call ran without reaching its nth call of op. A call that
  // fails leaves the hive as it was unless its contract keeps partial work;
  // one that succeeds has done exactly what it does without the fault.
  bool RunWithFault(faults::Op op, int nth) {
    const Outcome &expected = FaultFree();
    testsupport::CleanRegistry();
    MakeHive();
    const std::map<std::string, std::string> before = Hive();
    const int openBefore = faults::OpenKeys();
    faults::Reset();
    faults::FailNth(op, nth);
    const int32_t rc = row().call();
    const bool reached = faults::Calls(op) >= nth;
    faults::Reset();
    EXPECT_EQ(openBefore, faults::OpenKeys()) << row().name << ": a key left open, fault " << nth;
    if (!reached)
      return false;
    if (rc < 0 && !row().keepsPartialWork) {
      EXPECT_EQ(before, Hive()) << row().name << " failed with " << rc << " at fault " << nth
                                << " and changed the hive";
    } else if (rc >= 0 && row().reportsFailures) {
      EXPECT_EQ(expected.hive, Hive()) << row().name << " returned " << rc << " at fault " << nth
                                       << " but did not do what it does without it";
    }
    return true;
  }

  void Loop(faults::Op op) {
    int nth = 1;
    while (RunWithFault(op, nth) && nth < 5000)
      ++nth;
    EXPECT_LT(nth, 5000) << row().name << " never ran without the fault";
  }

 private:
  bool faultFree_ = false;
  Outcome outcome_;
};

TEST_P(FaultLoops, EveryRegistryCallFailingInTurn) {
  Loop(faults::Op::Any);
}

TEST_P(FaultLoops, EveryAllocationFailingInTurn) {
  Loop(faults::Op::MemAlloc);
  Loop(faults::Op::MemReAlloc);
}

TEST_P(FaultLoops, EveryLockFailingInTurn) {
  Loop(faults::Op::MemLock);
}

// The unit's commit failing: a call that may write reports -1006 and the
// file, as another process reads it, holds none of its work; a call that
// only reads keeps its result.
TEST_P(FaultLoops, CommitFailing) {
  const Outcome &expected = FaultFree();
  testsupport::CleanRegistry();
  MakeHive();
  const std::map<std::string, std::string> before = Hive();
  faults::Reset();
  faults::FailNth(faults::Op::CallEnd, 1);
  const int32_t rc = row().call();
  ASSERT_EQ(1, faults::Calls(faults::Op::CallEnd)) << row().name << " is not one outermost unit";
  faults::Reset();
  if (expected.hive == before) {
    EXPECT_EQ(expected.rc, rc) << row().name << " only reads";
  } else {
    EXPECT_EQ(ERR_REGISTRY_ACCESS, rc) << row().name << " acknowledged work its commit lost";
    EXPECT_TRUE(FileHolds(before)) << row().name << ": the file holds work of a failed commit";
  }
}

INSTANTIATE_TEST_SUITE_P(Exports, FaultLoops, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                           return std::string(Rows()[info.param].name);
                         });

}  // namespace
#endif
