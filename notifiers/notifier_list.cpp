// The notifier list: the text values of the sync manager's key whose names
// contain "notifier".
#include "notifiers/notifier_list.h"

#include <cstring>

#include "base/decimal.h"
#include "catalogue/keys.h"
#include "catalogue/numbers.h"
#include "include/velkor.h"
#include "notifiers/notifier_names.h"
#include "platform/codepage.h"
#include "store/key.h"
#include "store/store.h"
#include "text/key_names.h"
#include "text/text_buffer.h"

namespace notifiers {
namespace {

using catalogue::kManagerKey;

constexpr int32_t kNotifierNumbers = 100;

// Marks the number a notifier's value name carries after its first eight
// characters: Notifier12 uses 12, NotifierDll and xnotifier3 use 0.
void MarkNumber(const char *name, bool (&used)[kNotifierNumbers]) {
  const size_t wordLength = sizeof kNotifierWord - 1;
  const char *rest = name;
  size_t skipped = 0;
  for (; skipped < wordLength && *rest; ++skipped)
    rest = plat::MbsInc(rest);
  if (skipped < wordLength)
    return;
  const int32_t number = base::ParseDecimal(rest);
  if (number >= 0 && number < kNotifierNumbers)
    used[number] = true;
}

// Hands visit(name, length) each value name of the manager's key that
// contains "notifier" in any letter case, in the registry's order. A name of
// 256 characters or more does not fit the name buffer and is passed over.
// Result: STORE_OK, or the first failure that kept the key or a value name
// from being looked at (the values after it are still visited). The key is
// the one directly below the root, opened by its name (compared without
// regard to case, as the registry compares it).
template <class Visit>
int32_t ForEachNotifierName(ManagerKey &manager, Visit visit) {
  const long open = manager.Open();
  if (open == plat::kNotFound)
    return store::STORE_OK;
  if (open != plat::kOk)
    return store::STORE_ERR_REGISTRY;
  int32_t values = 0;
  if (int32_t rc = manager.key.CountValues(&values))
    return rc;
  int32_t result = store::STORE_OK;
  TextBuffer lower;
  for (int32_t i = 0; i < values; ++i) {
    char name[kNotifierTextSize];
    int32_t length = kNotifierTextSize;
    int32_t rc = manager.key.ValueName(i, name, &length);
    if (rc == store::STORE_ERR_BUFFER_TOO_SMALL)
      continue;
    if (rc == store::STORE_OK && name[0] == '\0')
      continue;
    if (rc == store::STORE_OK) {
      lower.Empty();
      lower.SetString(name);
      if (lower.GetLength() != length)
        rc = store::STORE_ERR_REGISTRY;
    }
    if (rc != store::STORE_OK) {
      if (result == store::STORE_OK)
        result = rc;
      continue;
    }
    lower.MakeLower();
    if (lower.Find(kNotifierWord) >= 0)
      visit(name, length);
  }
  return result;
}

// Reads the module name of a notifier value into a buffer of
// kNotifierTextSize bytes; false when it is no text of at most 255
// characters, and then *failed set when the registry failed the read.
bool ReadModule(const ManagerKey &manager, const char *valueName, char *module, bool *failed = nullptr) {
  int32_t size = kNotifierTextSize;
  const int32_t rc = manager.key.ReadString(valueName, module, &size, nullptr);
  if (failed && rc == store::STORE_ERR_REGISTRY)
    *failed = true;
  return rc == store::STORE_OK;
}

bool SameModule(const TextBuffer &wanted, const char *module) {
  return wanted.CompareNoCase(module) == 0;
}

// Whether a value of the manager's key is gone: a missing value, read
// without a default, is refused as a null default. A key deleted with its
// last value is looked for again.
bool ValueGone(const ManagerKey &manager, const char *valueName) {
  char data[1];
  int32_t size = sizeof data;
  if (!manager.key.IsOpen())
    return store::ReadString(kManagerKey, valueName, data, &size, nullptr) == store::STORE_ERR_NULL_ARGUMENT;
  return manager.key.ReadString(valueName, data, &size, nullptr) == store::STORE_ERR_NULL_ARGUMENT;
}

bool keepScans = true;

}  // namespace

long ManagerKey::Open() {
  if (!tried) {
    tried = true;
    result = store::OpenSection(kManagerKey, &root, &key);
  }
  return result;
}

NotifierList *list = nullptr;

void NotifierList::KeepScans(bool on) {
  keepScans = on;
}

// Every operation scans before it reads the list: one made empty cannot be
// told from one scanned as it was made.
NotifierList::NotifierList() : entries(), count(0), listed(0), whole(false) {}

int32_t NotifierList::ScanNotifiers() {
  // Under a hold a scan made since the list last wrote stands: the key
  // holds what it held then.
  if (scanKnown_)
    return 0;
  count = 0;
  listed = 0;
  bool failed = false;
  ManagerKey own;
  ManagerKey &manager = held_ ? *held_ : own;
  bool used[kNotifierNumbers] = {};
  const int32_t rc = ForEachNotifierName(manager, [&](const char *name, int32_t length) {
    MarkNumber(name, used);
    char beyond[kNotifierTextSize];
    char *module = count < kMaxNotifiers ? entries[count].moduleName : beyond;
    if (!ReadModule(manager, name, module, &failed))
      return;
    ++listed;
    if (count >= kMaxNotifiers)
      return;
    NotifierEntry &entry = entries[count];
    std::memcpy(entry.valueName, name, static_cast<size_t>(length) + 1);
    entry.position = count++;
  });
  whole = rc == store::STORE_OK && !failed;
  // The scan, and the names it met for the search of a free number, stand
  // while the key stays open and the list writes nothing.
  // A scan that met a failure is not kept: the failure may pass.
  scanKnown_ = held_ != nullptr && keepScans && whole;
  if (scanKnown_)
    std::memcpy(numbersUsed_, used, sizeof used);
  return 0;
}

bool NotifierList::IsRegistered(const char *module) {
  if (FindByModule(module) >= 0)
    return true;
  if (listed <= count)
    return false;
  // Notifiers beyond the table's room are read again to be compared.
  const TextBuffer wanted(module);
  bool found = false;
  ManagerKey own;
  ManagerKey &manager = held_ ? *held_ : own;
  ForEachNotifierName(manager, [&](const char *name, int32_t) {
    char data[kNotifierTextSize];
    if (!found && ReadModule(manager, name, data) && SameModule(wanted, data))
      found = true;
  });
  return found;
}

int32_t NotifierList::FindByModule(const char *module) const {
  const TextBuffer wanted(module);
  for (int32_t i = 0; i < count; ++i)
    if (SameModule(wanted, entries[i].moduleName))
      return i;
  return ERR_NOTIFIER_NOT_FOUND;
}

int32_t NotifierList::CheckIndex(int32_t position) {
  ScanNotifiers();
  return position >= 0 && position < count ? 0 : ERR_INDEX_OUT_OF_RANGE;
}

int32_t NotifierList::FindFreeNotifierNumber() {
  bool used[kNotifierNumbers] = {};
  int32_t rc = store::STORE_OK;
  if (scanKnown_) {
    std::memcpy(used, numbersUsed_, sizeof used);
  } else {
    ManagerKey own;
    rc =
        ForEachNotifierName(held_ ? *held_ : own, [&](const char *name, int32_t) { MarkNumber(name, used); });
  }
  // A value that was not looked at may hold any number: no choice is safe.
  if (rc != store::STORE_OK)
    return ERR_REGISTRY_ACCESS;
  return catalogue::LowestFreeNumber(used, kNotifierNumbers);
}

int32_t NotifierList::RemoveAt(int32_t position) {
  if (int32_t rc = CheckIndex(position))
    return rc;
  if (!whole)
    return ERR_REGISTRY_ACCESS;
  const char *valueName = entries[position].valueName;
  scanKnown_ = false;
  ManagerKey own;
  ManagerKey &manager = held_ ? *held_ : own;
  // The entry was listed: its key was open (a name the store refuses goes
  // the store's own way).
  const int32_t rc = manager.Open() == plat::kOk && store::IsValidName(valueName)
                         ? store::DeleteValueOf(&manager.root, &manager.key, valueName)
                         : store::DeleteKeyOrValue(kManagerKey, valueName);
  // The store does not report a value it failed to delete: look again.
  if (rc != store::STORE_OK || !ValueGone(manager, valueName))
    return ERR_UNABLE_TO_DELETE;
  return 0;
}

int32_t NotifierList::GetModuleAt(int32_t position, char *buffer, const int32_t *size) {
  if (int32_t rc = CheckIndex(position))
    return rc;
  const char *module = entries[position].moduleName;
  const size_t length = std::strlen(module);
  if (static_cast<int64_t>(length) >= *size)
    return ERR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, module, length + 1);
  return 0;
}

namespace {

// Whether a module name fills the room of a listed one or more; the name is
// read no further than that room.
bool TooLong(const char *module) {
  return std::memchr(module, '\0', static_cast<size_t>(kNotifierTextSize)) == nullptr;
}

}  // namespace

int32_t NotifierList::RenameAt(int32_t position, const char *module) {
  if (int32_t rc = CheckIndex(position))
    return rc;
  if (TooLong(module))
    return ERR_NAME_TOO_LONG;
  if (!whole)
    return ERR_REGISTRY_ACCESS;
  return WriteModule(entries[position].valueName, module);
}

int32_t NotifierList::WriteModule(const char *valueName, const char *module) {
  scanKnown_ = false;
  ManagerKey own;
  ManagerKey &manager = held_ ? *held_ : own;
  // Through the open key; a missing one is made by the store.
  if (manager.Open() == plat::kOk)
    return manager.key.WriteString(valueName, module);
  return store::WriteString(kManagerKey, valueName, module);
}

int32_t NotifierList::RescanRequiring(const void *argument) {
  ScanNotifiers();
  return argument ? 0 : ERR_INVALID_POINTER;
}

int32_t NotifierList::Register(const char *module) {
  if (IsRegistered(module))
    return ERR_NOTIFIER_ALREADY_REGISTERED;
  if (TooLong(module))
    return ERR_NAME_TOO_LONG;
  // The list never grows past its room.
  if (listed >= kMaxNotifiers)
    return ERR_UNABLE_TO_INSTALL;
  const int32_t number = FindFreeNotifierNumber();
  if (number < 0)
    return number;
  TextBuffer valueName;
  if (!text::NumberedName(&valueName, kNotifierWord, number))
    return ERR_OUT_OF_MEMORY;
  // The store's own result: callers tell its failures from the public codes.
  return WriteModule(valueName.text, module);
}

}  // namespace notifiers
