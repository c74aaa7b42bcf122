// A registry file with damaged rows: a hive the library made (a conduit, a
// UI module, an install conduit, a notifier), its rows then changed by the
// input as no registry call could change them (names of any bytes, keys
// under any parent, the hive itself among them, rows gone, values of any
// type and data), its mark and schema kept. Every catalogue call then runs
// on it: none may crash, read astray or return anything but its codes.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "include/velkor.h"
#include "include/velkor_global.h"
#include "platform/posix/registry/registry.h"
#include "support/fuzz_hive.h"

using fuzzsupport::Check;

namespace {

// The input, read a byte or a run of bytes at a time; zeros once it ends.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes() {
    // A length byte; 255 stands for a name over the registry's limit.
    const uint8_t length = Byte();
    std::string bytes;
    if (length == 255)
      return std::string(300, 'n');
    for (uint8_t i = 0; i < length % 24; ++i)
      bytes.push_back(static_cast<char>(Byte()));
    return bytes;
  }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t at_ = 0;
};

void MakeHive() {
  InstallConduitRecord record{};
  std::snprintf(record.name, sizeof record.name, "install");
  std::snprintf(record.module, sizeof record.module, "im.dll");
  record.creatorId = 77;
  Check(VkInstallCreator("abcd", 0) == 0, "VkInstallCreator", "on an empty hive");
  Check(VkSetCreatorName("abcd", "c.dll") == 0, "VkSetCreatorName", "on a new conduit");
  Check(UiInstallCreator("uimo") == 0, "UiInstallCreator", "on an empty hive");
  Check(ImRegister(record) == 0, "ImRegister", "on an empty hive");
  Check(NmRegister("n.dll") == 0, "NmRegister", "on an empty hive");
}

int64_t Count(sqlite3 *db, const char *table) {
  sqlite3_stmt *stmt = nullptr;
  int64_t count = 0;
  const std::string sql = std::string("SELECT max(id) FROM ") + table;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    count = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return count > 0 ? count : 1;
}

// Runs one change of a row; a change the file's constraints refuse is none.
void Change(sqlite3 *db, Input &in) {
  static const char *const kChanges[] = {
      "UPDATE keys SET name = ?2 WHERE id = ?1",
      "UPDATE keys SET name = ?2, fold = ?2 WHERE id = ?1",
      "UPDATE keys SET parent = ?3 WHERE id = ?1",
      "INSERT INTO keys(parent, name, fold) VALUES (?3, ?2, ?2)",
      "DELETE FROM keys WHERE id = ?1",
      "UPDATE vals SET data = ?2, type = ?4 WHERE id = ?1",
      "UPDATE vals SET name = ?2, fold = ?2 WHERE id = ?1",
      "UPDATE vals SET key = ?3 WHERE id = ?1",
  };
  const uint8_t which = in.Byte() % (sizeof kChanges / sizeof kChanges[0]);
  const bool value = which >= 5;
  const int64_t rows = Count(db, value ? "vals" : "keys"), keys = Count(db, "keys");
  const int64_t row = in.Byte() % rows + 1;
  const std::string bytes = in.Bytes();
  const int64_t parent = in.Byte() % keys + 1;
  const int type = in.Byte() % 6;
  sqlite3_stmt *stmt = nullptr;
  if (sqlite3_prepare_v2(db, kChanges[which], -1, &stmt, nullptr) != SQLITE_OK)
    return;
  sqlite3_bind_int64(stmt, 1, row);
  sqlite3_bind_blob(stmt, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(stmt, 3, parent);
  sqlite3_bind_int(stmt, 4, type);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

void Damage(const uint8_t *data, size_t size) {
  plat::posix::ReopenRegistry();
  const char *path = std::getenv("VELKOR_REGISTRY");
  sqlite3 *db = nullptr;
  if (!path || sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  Input in(data, size);
  for (int changes = 0; !in.Done() && changes < 32; ++changes)
    Change(db, in);
  sqlite3_close(db);
  plat::posix::ReopenRegistry();
}

void CheckCode(const char *call, int32_t rc) {
  Check(rc >= 0 || fuzzsupport::IsPublicError(rc), call, "returned no code of its own", rc);
}

void RunCatalogue() {
  CreatorListRecord list[100];
  char text[300];
  int32_t size = 0;
  uint32_t word = 0;
  CheckCode("VkGetConduitCount", VkGetConduitCount());
  size = 100;
  CheckCode("VkGetCreatorIDList", VkGetCreatorIDList(list, &size));
  for (int32_t i = 0; i < 3; ++i) {
    size = sizeof text;
    CheckCode("VkGetConduitCreatorID", VkGetConduitCreatorID(i, text, &size));
    size = sizeof text;
    CheckCode("UiGetCreatorID", UiGetCreatorID(i, text, &size));
    size = sizeof text;
    CheckCode("NmGetByIndex", NmGetByIndex(i, text, &size));
  }
  VkMemHandle record = nullptr;
  CheckCode("VkGetConduitByCreator", VkGetConduitByCreator("abcd", &record));
  if (record)
    GlobalFree(record);
  size = sizeof text;
  CheckCode("VkGetCreatorName", VkGetCreatorName("abcd", text, &size));
  CheckCode("VkGetCreatorPriority", VkGetCreatorPriority("abcd", &word));
  CheckCode("VkGetCreatorType", VkGetCreatorType("abcd"));
  size = sizeof text;
  CheckCode("VkGetCreatorRegPath", VkGetCreatorRegPath("abcd", text, &size));
  CheckCode("UiGetCount", UiGetCount());
  size = 100;
  CheckCode("UiGetCreatorIDList", UiGetCreatorIDList(list, &size));
  size = sizeof text;
  CheckCode("UiGetCreatorModule", UiGetCreatorModule("uimo", text, &size));
  size = sizeof text;
  CheckCode("ImGetName", ImGetName(77, text, &size));
  CheckCode("ImGetMask", ImGetMask(77, &word));
  CheckCode("NmGetCount", NmGetCount(&size));
  CheckCode("NmFind", NmFind("n.dll"));
  // Writers walk the same tables.
  CheckCode("VkInstallCreator", VkInstallCreator("newc", 1));
  CheckCode("UiInstallCreator", UiInstallCreator("newu"));
  CheckCode("ImRegisterID", ImRegisterID(88));
  CheckCode("NmRegister", NmRegister("m.dll"));
  CheckCode("VkRemoveConduitByCreatorID", VkRemoveConduitByCreatorID("abcd"));
  CheckCode("UiRemoveByCreatorID", UiRemoveByCreatorID("uimo"));
  CheckCode("ImUnregisterID", ImUnregisterID(77));
  CheckCode("NmUnregister", NmUnregister("n.dll"));
  CheckCode("VkRestoreZentrelSettings", VkRestoreZentrelSettings(1));
}

}  // namespace

// Each input damages a file of its own beside the shared one, which the
// shared support empties again before the next input.
class OwnFile {
 public:
  OwnFile() {
    const char *shared = std::getenv("VELKOR_REGISTRY");
    shared_ = shared ? shared : "";
    const std::string path = shared_ + "-rows.db";
    Remove(path);
    setenv("VELKOR_REGISTRY", path.c_str(), 1);
    plat::posix::ReopenRegistry();
  }
  ~OwnFile() {
    const std::string path = shared_ + "-rows.db";
    setenv("VELKOR_REGISTRY", shared_.c_str(), 1);
    plat::posix::ReopenRegistry();
    Remove(path);
  }

 private:
  static void Remove(const std::string &path) {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
      std::remove((path + suffix).c_str());
  }
  std::string shared_;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzsupport::StartInput();
  const OwnFile file;
  MakeHive();
  Damage(data, size);
  RunCatalogue();
  return 0;
}
