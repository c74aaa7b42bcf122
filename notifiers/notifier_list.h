// The notifier list: the modules registered with the sync manager, each a
// text value of its key, rebuilt from the registry by every operation that
// reads it.
#pragma once
#include <cstdint>

#include "store/key.h"

namespace notifiers {

constexpr int32_t kMaxNotifiers = 100;
// Room for a listed notifier's value name and for its module name, each with
// its terminator.
constexpr int32_t kNotifierTextSize = 256;

// The manager's key, opened at its first use and kept open for one
// operation.
struct ManagerKey {
  store::Key root;
  store::Key key;
  bool tried = false;
  long result = 0;  // of the open: plat::kNotFound when there is no key
  long Open();
};

struct NotifierEntry {
  char valueName[kNotifierTextSize];   // the registry value, e.g. notifier2
  char moduleName[kNotifierTextSize];  // its data
  int32_t position;                    // the entry's own index
};

class NotifierList {
 public:
  NotifierList();

  // Rebuilds the list from the manager's values, in the registry's order;
  // always 0. A value that cannot be read as a text of at most 255
  // characters, or whose name has 256 characters or more, is left out.
  int32_t ScanNotifiers();
  // Whether a notifier of the registry holds module (case ignored), among
  // the listed entries or any met beyond the table's room.
  bool IsRegistered(const char *module);
  // Position of the first entry holding module (case ignored), or -1021.
  int32_t FindByModule(const char *module) const;
  // Rescans, then refuses a null argument of the call: 0, or -1013.
  int32_t RescanRequiring(const void *argument);
  // Registers module under the lowest free number ("notifier3"), unless it
  // is registered already (-1019), too long (-1018) or the list is full
  // (-1009); else the store's own result of the write.
  int32_t Register(const char *module);
  // Rescans; 0 for a position in the list, else -1001.
  int32_t CheckIndex(int32_t position);
  // The smallest number from 0 to 99 no notifier value name carries; -1009
  // when all are taken, -1006 when not every value could be looked at.
  // Under a Hold, after a scan, from the names the scan met.
  int32_t FindFreeNotifierNumber();

  // One operation of the list: while it lives, the manager's key is
  // opened once and every access goes through that handle, and a scan
  // (with the numbers it met, for the search of a free one) stands until
  // the list writes.
  class Hold {
   public:
    explicit Hold(NotifierList &list) : list_(list) {
      list_.held_ = &key_;
      list_.scanKnown_ = false;
    }
    ~Hold() {
      list_.held_ = nullptr;
      list_.scanKnown_ = false;
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

   private:
    NotifierList &list_;
    ManagerKey key_;
  };
  // Turns the scans kept under a hold off or on (on by default), for the
  // tests that hold them against scans of their own.
  static void KeepScans(bool on);
  // Deletes the entry's value (and the key once it is empty); -1001, -1002,
  // or -1006 when the registry kept the rescan from seeing every notifier
  // (a position then may name another entry than the caller's).
  int32_t RemoveAt(int32_t position);
  // Copies the module name at position into buffer; -1001, -1010.
  int32_t GetModuleAt(int32_t position, char *buffer, const int32_t *size);
  // Writes module as the data of the entry's value: -1001, -1018, -1006 as
  // for RemoveAt, or the store's own result of the write.
  int32_t RenameAt(int32_t position, const char *module);

  NotifierEntry entries[kMaxNotifiers];
  int32_t count;   // valid entries, 0 to 100
  int32_t listed;  // notifiers the last scan met, those beyond the table's room too
  bool whole;      // the last scan met no registry failure

 private:
  // Writes module as the text of a value of the manager's key: the store's
  // result.
  int32_t WriteModule(const char *valueName, const char *module);

  ManagerKey *held_ = nullptr;
  bool scanKnown_ = false;
  bool numbersUsed_[100] = {};  // by the names the kept scan met
};

// The process-wide list, made at the first attach; null while the library
// is not loaded.
extern NotifierList *list;

}  // namespace notifiers
