// The install-conduit table and the operations on one entry's key.
#include "install/install_conduits.h"

#include <cstring>

#include "base/text_output.h"
#include "install/install_names.h"
#include "store/key.h"
#include "store/store.h"
#include "text/text_buffer.h"

namespace install {

namespace {

// The prefix as a text, or false when there was no memory for it.
bool PrefixText(TextBuffer *prefix) {
  // SetString's outcome is read from the length: a text that could not be stored is shorter than
  // the prefix. sizeof counts the terminator, hence the - 1.
  prefix->SetString(kInstallPrefix);
  return prefix->GetLength() == static_cast<int32_t>(sizeof kInstallPrefix - 1);
}

}  // namespace

// Null until the first attach makes the object, and null again after the last detach.
Table *table = nullptr;

// Turns Find's result into a status, so that position 0 cannot be mistaken for success without a
// position. *position is written only when the ID was found. The table is searched as it stands,
// so the caller must have scanned it.
int32_t FindByInstallId(const Table &table, uint32_t installId, int32_t *position) {
  if (!position)
    return ERR_INVALID_POINTER;
  const int32_t found = table.Find(installId);
  if (found < 0)
    return found;
  *position = found;
  return 0;
}

// The rescan comes first because the keys may have changed since the position was found; the range
// test then applies to the current entries.
int32_t CheckInstallPosition(Table &table, int32_t position) {
  table.Rescan();
  return table.InRange(position);
}

// A prefix cut short by lack of memory would search among the wrong key names, so it is refused
// before the search.
int32_t FindFreeInstallNumber() {
  TextBuffer prefix;
  if (!PrefixText(&prefix))
    return ERR_OUT_OF_MEMORY;
  return Table::FreeNumber(prefix);
}

int32_t UnregisterAt(Table &table, int32_t position) {
  if (int32_t rc = CheckInstallPosition(table, position))
    return rc;
  // A path that did not fit the entry is empty, which the store refuses:
  // nothing but the entry's own key is ever deleted.
  return table.Remove(table.entries[position]);
}

// Uses position without a scan or a range test, unlike the getters below. The caller must pass one
// from a scan just made, as SetText does through OnInstallConduit.
int32_t SetEntryString(Table &table, int32_t position, const char *valueName, const char *text) {
  return store::MapStoreResult(store::WriteString(table.entries[position].keyPath, valueName, text));
}

int32_t SetEntryDword(Table &table, int32_t position, const char *valueName, uint32_t value) {
  return store::MapStoreResult(store::WriteDword(table.entries[position].keyPath, valueName, value));
}

// A position out of range is reported before a null buffer or size, so with both wrong the caller
// gets the position's error.
int32_t GetEntryString(Table &table, int32_t position, const char *valueName, char *buffer, int32_t *size,
                       const char *defaultText) {
  if (int32_t rc = CheckInstallPosition(table, position))
    return rc;
  if (!buffer || !size)
    return ERR_INVALID_POINTER;
  return store::MapStoreResult(
      store::ReadString(table.entries[position].keyPath, valueName, buffer, size, defaultText));
}

// value is not tested here; the exported getters refuse a null pointer before this is reached.
int32_t GetEntryDword(Table &table, int32_t position, const char *valueName, uint32_t *value,
                      uint32_t defaultValue) {
  if (int32_t rc = CheckInstallPosition(table, position))
    return rc;
  return store::MapStoreResult(
      store::ReadDword(table.entries[position].keyPath, valueName, value, defaultValue));
}

namespace {

// The checks before a registration writes: 0 and the new key's path in
// *keyPath, or the refusal.
int32_t PrepareRegistration(Table &table, uint32_t installId, TextBuffer *keyPath) {
  if (installId == 0)
    return ERR_INVALID_INSTALL_ID;
  // Without a fresh scan, an ID registered since the last one would be missed and end up under two
  // keys.
  table.Rescan();
  int32_t position = 0;
  // Only the status matters here; the position found is not used.
  if (FindByInstallId(table, installId, &position) == 0)
    return ERR_INSTALL_ID_IN_USE;
  return Table::NewKey(kInstallPrefix, table.count, keyPath);
}

// Whether every text of the record ends inside its field.
bool TextsEndInsideFields(const InstallConduitRecord &record) {
  // memchr stops at the field's width. A directory of 64 characters without a zero would otherwise
  // be read on into extensions, the next field.
  const auto ends = [](const char *field, size_t width) {
    return std::memchr(field, '\0', width) != nullptr;
  };
  return ends(record.directory, sizeof record.directory) &&
         ends(record.extensions, sizeof record.extensions) && ends(record.module, sizeof record.module) &&
         ends(record.name, sizeof record.name);
}

}  // namespace

// refusal is an argument error the caller has already found, or 0. It goes to OnInstallConduit
// with the ID, so that one place decides which error is reported first. The three functions below
// do the same.
int32_t SetText(uint32_t installId, int32_t refusal, const char *valueName, const char *text) {
  return OnInstallConduit(table, installId, refusal, [&](Table &loaded, int32_t position) {
    return SetEntryString(loaded, position, valueName, text);
  });
}

int32_t SetWord(uint32_t installId, int32_t refusal, const char *valueName, uint32_t value) {
  return OnInstallConduit(table, installId, refusal, [&](Table &loaded, int32_t position) {
    return SetEntryDword(loaded, position, valueName, value);
  });
}

int32_t GetText(uint32_t installId, int32_t refusal, const char *valueName, char *buffer, int32_t *size,
                const char *defaultText) {
  return OnInstallConduit(table, installId, refusal, [&](Table &loaded, int32_t position) {
    return GetEntryString(loaded, position, valueName, buffer, size, defaultText);
  });
}

int32_t GetWord(uint32_t installId, int32_t refusal, const char *valueName, uint32_t *value,
                uint32_t defaultValue) {
  return OnInstallConduit(table, installId, refusal, [&](Table &loaded, int32_t position) {
    return GetEntryDword(loaded, position, valueName, value, defaultValue);
  });
}

int32_t GetNamedText(uint32_t installId, const char *valueName, BufferCheck check, char *buffer,
                     int32_t *size) {
  // The buffer is tested now, but the result is only passed on as the refusal, so the lookup
  // decides when to report it.
  if (check == BufferCheck::kAfterScan)
    return GetText(installId, base::CheckTextOutput(buffer, size), valueName, buffer, size, nullptr);
  // For kFirst the order is ID 0, then the buffer, then the lookup: an unregistered ID with a null
  // buffer gives the buffer's error.
  if (installId == 0)
    return ERR_INVALID_INSTALL_ID;
  if (int32_t rc = base::CheckTextOutput(buffer, size))
    return rc;
  return GetText(installId, 0, valueName, buffer, size, nullptr);
}

int32_t Register(Table &table, const InstallConduitRecord &record) {
  TextBuffer keyPath;
  if (int32_t rc = PrepareRegistration(table, record.creatorId, &keyPath))
    return rc;
  if (!TextsEndInsideFields(record))
    return ERR_UNABLE_TO_INSTALL;
  // In this order, up to the first failure, through one handle: the ID
  // last, so that no scan takes the key before it is whole. A key left
  // without its ID is taken back.
  const int32_t rc = table.AddKey(keyPath.text, record.creatorId, [&](store::Key &key) {
    int32_t written = key.WriteNewString(kDirectoryValue, record.directory);
    if (written == store::STORE_OK)
      written = key.WriteNewString(kExtensionsValue, record.extensions);
    if (written == store::STORE_OK)
      written = key.WriteNewString(kModuleValue, record.module);
    if (written == store::STORE_OK)
      written = key.WriteNewString(kNameValue, record.name);
    if (written == store::STORE_OK)
      written = key.WriteNewDword(kMaskValue, record.mask);
    return written;
  });
  return store::MapStoreResult(rc);
}

int32_t RegisterId(Table &table, uint32_t installId) {
  TextBuffer keyPath;
  if (int32_t rc = PrepareRegistration(table, installId, &keyPath))
    return rc;
  if (table.WriteNewKey(keyPath.text, installId) != store::STORE_OK)
    return ERR_UNABLE_TO_WRITE_ID;
  return 0;
}

}  // namespace install
