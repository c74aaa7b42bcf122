// Performance budget: the registry calls each export makes, counted at the
// seam (every call, closes included), on a root of 20 conduits with the
// catalogues' view kept (each call made once before, so that the second
// finds the hive unchanged). Each export stays within 1.5 times the calls
// it cannot avoid: an open of the root, an open or create of each key it
// touches, one call per value read or written (or per other call on a key:
// a listing's count, each name listed, a deletion), and the closes. The
// test prints the table the README shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "platform/faults.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"

namespace {

constexpr int kConduits = 20;

// A conduit record with all seven texts in a movable block.
void *ConduitRecord(const char *creator, int32_t kind) {
  const char texts[] = "c.dll\0dir\0f\0r\0u\0n\0i";
  const int32_t header = static_cast<int32_t>(sizeof(ConduitInfoRecord));
  void *block = testsupport::CallerAlloc(sizeof(ConduitInfoRecord) + sizeof texts);
  auto *record = static_cast<ConduitInfoRecord *>(testsupport::CallerLock(block));
  record->version = 100;
  record->totalSize = static_cast<int32_t>(sizeof(ConduitInfoRecord) + sizeof texts);
  record->kind = kind;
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
  testsupport::CallerUnlock(block);
  return block;
}

int32_t Install(const char *creator, int32_t kind) {
  void *block = ConduitRecord(creator, kind);
  const int32_t rc = VkInstallConduit(block);
  testsupport::CallerFree(block);
  return rc;
}

InstallConduitRecord InstallRecord(uint32_t id) {
  InstallConduitRecord record;
  std::memset(&record, 0, sizeof record);
  std::strcpy(record.directory, "dir");
  std::strcpy(record.extensions, "ext");
  record.mask = 3;
  std::strcpy(record.module, "im.dll");
  record.creatorId = id;
  std::strcpy(record.name, "install");
  return record;
}

// 20 conduits with all their values, half of them applications, and one
// entry of every other catalogue; the manager's key holds 5 values.
void MakeHive() {
  char creator[8];
  for (int i = 0; i < kConduits; ++i) {
    std::snprintf(creator, sizeof creator, "c%03d", i);
    ASSERT_EQ(0, Install(creator, i % 2 ? 1 : 0));
  }
  ASSERT_EQ(0, UiInstallCreator("uimo"));
  ASSERT_EQ(0, UiSetCreatorModule("uimo", "ui.dll"));
  ASSERT_EQ(0, ImRegister(InstallRecord(77)));
  ASSERT_EQ(0, NmRegister("n1.dll"));
  ASSERT_EQ(0, NmRegister("n2.dll"));
  ASSERT_EQ(0, VkSetComPort(0, "COM1"));
  ASSERT_EQ(0, VkSetBackupConduit("b.dll"));
  ASSERT_EQ(0, VkSetPCIdentifier(9));
  ASSERT_EQ(0, VkSetCorePath("C:\\Core"));
  ASSERT_EQ(0, OvSetValueString("Sec", "s", "text"));
  ASSERT_EQ(0, OvSetZentrelValueDword("Sub", "d", 1));
}

// The calls an operation cannot avoid: the root opened and closed, each key
// it touches opened (or made) and closed, and its other calls.
constexpr int Floor(int keys, int calls) {
  return 2 + 2 * keys + calls;
}

struct Row {
  const char *name;
  std::function<int32_t()> call;
  int floor;  // 0: the view answers without a call
};

char text[300];
int32_t size = 0;
uint32_t word = 0;
CreatorListRecord list[100];

int32_t Sized(const std::function<int32_t()> &call) {
  size = sizeof text;
  return call();
}

// c000 is a component with a priority and seven texts: nine values. The
// manager's key holds five values, two of them notifiers.
const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {"VkGetConduitCount", [] { return VkGetConduitCount(); }, 0},
      {"VkGetCreatorIDList",
       [] {
         size = 100;
         return VkGetCreatorIDList(list, &size);
       },
       0},
      {"VkGetConduitCreatorID", [] { return Sized([] { return VkGetConduitCreatorID(0, text, &size); }); },
       Floor(1, 1)},
      {"VkInstallConduit", [] { return Install("newc", 0); }, Floor(1, 9)},
      {"VkInstallCreator", [] { return VkInstallCreator("newc", 1); }, Floor(1, 1)},
      // The identifier deleted, the key's numbers, each of its eight other
      // values listed and deleted (the deletion is not one transaction:
      // values go one by one), the key.
      {"VkRemoveConduitByCreatorID", [] { return VkRemoveConduitByCreatorID("c001"); }, Floor(1, 3 + 2 * 8)},
      // The key's numbers, each of its nine value names, eight values read.
      {"VkGetConduitByCreator",
       [] {
         VkMemHandle record = nullptr;
         const int32_t rc = VkGetConduitByCreator("c000", &record);
         if (record)
           testsupport::CallerFree(record);
         return rc;
       },
       Floor(1, 1 + 9 + 8)},
      {"VkGetCreatorType", [] { return VkGetCreatorType("c001"); }, 0},
      {"VkGetCreatorRegPath", [] { return Sized([] { return VkGetCreatorRegPath("c000", text, &size); }); },
       0},
      {"VkSetCreatorPriority", [] { return VkSetCreatorPriority("c000", 4); }, Floor(1, 1)},
      {"VkGetCreatorPriority", [] { return VkGetCreatorPriority("c000", &word); }, Floor(1, 1)},
      {"VkSetCreatorName", [] { return VkSetCreatorName("c000", "x.dll"); }, Floor(1, 1)},
      {"VkGetCreatorName", [] { return Sized([] { return VkGetCreatorName("c000", text, &size); }); },
       Floor(1, 1)},
      {"VkSetCreatorValueDword", [] { return VkSetCreatorValueDword("c000", "Own", 5); }, Floor(1, 1)},
      {"VkGetCreatorValueString",
       [] { return Sized([] { return VkGetCreatorValueString("c000", "Conduit", text, &size, ""); }); },
       Floor(1, 1)},
      {"VkSetComPort", [] { return VkSetComPort(1, "COM2"); }, Floor(1, 1)},
      {"VkGetComPort", [] { return Sized([] { return VkGetComPort(0, text, &size); }); }, Floor(1, 1)},
      {"VkSetPCIdentifier", [] { return VkSetPCIdentifier(10); }, Floor(1, 1)},
      {"VkGetPCIdentifier", [] { return VkGetPCIdentifier(&word); }, Floor(1, 1)},
      {"VkGetCorePath", [] { return Sized([] { return VkGetCorePath(text, &size); }); }, Floor(1, 1)},
      {"OvSetValueString", [] { return OvSetValueString("Sec", "s2", "t"); }, Floor(1, 1)},
      {"OvGetValueString", [] { return Sized([] { return OvGetValueString("Sec", "s", text, &size, ""); }); },
       Floor(1, 1)},
      {"OvSetZentrelValueDword", [] { return OvSetZentrelValueDword("Sub", "d2", 2); }, Floor(1, 1)},
      {"UiGetCount", [] { return UiGetCount(); }, 0},
      {"UiInstallCreator", [] { return UiInstallCreator("newu"); }, Floor(1, 1)},
      {"UiRemoveByCreatorID", [] { return UiRemoveByCreatorID("uimo"); }, Floor(1, 3 + 2 * 1)},
      {"UiSetCreatorModule", [] { return UiSetCreatorModule("uimo", "m.dll"); }, Floor(1, 1)},
      {"UiGetCreatorModule", [] { return Sized([] { return UiGetCreatorModule("uimo", text, &size); }); },
       Floor(1, 1)},
      {"ImRegister", [] { return ImRegister(InstallRecord(88)); }, Floor(1, 6)},
      {"ImRegisterID", [] { return ImRegisterID(88); }, Floor(1, 1)},
      {"ImUnregisterID", [] { return ImUnregisterID(77); }, Floor(1, 3 + 2 * 5)},
      {"ImSetName", [] { return ImSetName(77, "n"); }, Floor(1, 1)},
      {"ImGetName", [] { return Sized([] { return ImGetName(77, text, &size); }); }, Floor(1, 1)},
      // The manager's numbers, its five value names, the two notifiers read,
      // then the new one written.
      {"NmRegister", [] { return NmRegister("n3.dll"); }, Floor(1, 1 + 5 + 2 + 1)},
      // As the registration, then the value deleted and looked for again.
      {"NmUnregister", [] { return NmUnregister("n1.dll"); }, Floor(1, 1 + 5 + 2 + 2)},
      {"NmGetCount", [] { return NmGetCount(&size); }, Floor(1, 1 + 5 + 2)},
      {"NmGetByIndex", [] { return Sized([] { return NmGetByIndex(1, text, &size); }); },
       Floor(1, 1 + 5 + 2)},
  };
  return rows;
}

// Registry calls of one call, closes included.
int CallsOf(const Row &row, int32_t *rc) {
  const int calls = faults::Calls(faults::Op::Any);
  const int closes = faults::KeysClosed();
  *rc = row.call();
  return faults::Calls(faults::Op::Any) - calls + faults::KeysClosed() - closes;
}

class CallBudget : public testsupport::RegistryTest {};

TEST_F(CallBudget, EachExportWithinOneAndAHalfTimesItsFloor) {
  std::string table = "| export | registry calls | floor | ratio |\n|---|---:|---:|---:|\n";
  for (const Row &row : Rows()) {
    testsupport::CleanRegistry();
    MakeHive();
    // Planning faults makes no view stand: the counts are taken first.
    faults::Reset();
    // The first call takes the view; the count is of the second call on
    // the same hive.
    ASSERT_GE(VkGetConduitCount(), kConduits);
    ASSERT_GE(UiGetCount(), 1);
    ASSERT_EQ(0, ImGetMask(77, &word));
    int32_t rc = 0;
    const int calls = CallsOf(row, &rc);
    EXPECT_GE(rc, 0) << row.name;
    char line[128];
    if (row.floor == 0)
      std::snprintf(line, sizeof line, "| `%s` | %d | 0 | - |\n", row.name, calls);
    else
      std::snprintf(line, sizeof line, "| `%s` | %d | %d | %.2f |\n", row.name, calls, row.floor,
                    static_cast<double>(calls) / row.floor);
    table += line;
    EXPECT_LE(calls * 2, row.floor * 3) << row.name << ": " << calls << " calls, floor " << row.floor;
  }
  std::printf("%s", table.c_str());
}

}  // namespace
