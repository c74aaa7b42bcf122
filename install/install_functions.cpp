// The exported install-conduit functions: registration, removal and the
// values of an install conduit's key, each named by its install ID.
#include "base/call_unit.h"
#include "base/text_output.h"
#include "include/velkor.h"
#include "install/install_names.h"
#include "install/install_table.h"

namespace {

using install::InstallConduitTable;

// ImGetMask and ImGetPrerequisites pass this as their default, so a stored 0xFFFFFFFF looks the
// same as a missing value. ImGetDWord with another default, such as 0, tells the two apart.
constexpr uint32_t kWordMissing = 0xFFFFFFFFu;

// The common course of a call on one install conduit: the ID checked, the
// table scanned, then the refusal of the caller's own checks, if any, then
// the ID looked up and access run on its position.
template <class Access>
int32_t OnEntry(uint32_t installId, int32_t refusal, Access access) {
  // ID 0 is refused before the table is touched and outranks the other refusals below. The scan
  // keeps only keys with a non-zero "CreatorID", so 0 could match no entry anyway.
  if (installId == 0)
    return ERR_INVALID_INSTALL_ID;
  // The global is read once, so the null test, the scan, the lookup and access all work on the
  // same table.
  InstallConduitTable *table = install::table;
  if (!table)
    return ERR_OUT_OF_MEMORY;
  // This must precede the lookup, since FindByInstallId searches only the entries the last scan
  // left. The result is dropped because it is 0 even when the walk fails; keys the walk did not
  // reach are then absent, and their IDs come back as -1003.
  table->ScanInstallConduits();
  // The caller works the refusal out beforehand, but it is reported only here. A null value name
  // with an unknown ID thus gives ERR_INVALID_POINTER and not -1003, while a null name with ID 0
  // gives ERR_INVALID_INSTALL_ID.
  if (refusal)
    return refusal;
  int32_t position = 0;
  if (int32_t rc = table->FindByInstallId(installId, &position))
    return rc;
  // A position holds only for the entries as just scanned. It goes straight to access and must not
  // be kept for a later call, when the same key may sit elsewhere.
  return access(table, position);
}

int32_t SetText(uint32_t installId, int32_t refusal, const char *valueName, const char *text) {
  // Capturing by reference works because OnEntry runs the lambda before it returns; one stored for
  // later would refer to parameters that are gone.
  return OnEntry(installId, refusal, [&](InstallConduitTable *table, int32_t position) {
    return table->SetEntryString(position, valueName, text);
  });
}

int32_t SetWord(uint32_t installId, int32_t refusal, const char *valueName, uint32_t value) {
  return OnEntry(installId, refusal, [&](InstallConduitTable *table, int32_t position) {
    return table->SetEntryDword(position, valueName, value);
  });
}

int32_t GetText(uint32_t installId, int32_t refusal, const char *valueName, char *buffer, int32_t *size,
                const char *defaultText) {
  return OnEntry(installId, refusal, [&](InstallConduitTable *table, int32_t position) {
    return table->GetEntryString(position, valueName, buffer, size, defaultText);
  });
}

int32_t GetWord(uint32_t installId, int32_t refusal, const char *valueName, uint32_t *value,
                uint32_t defaultValue) {
  return OnEntry(installId, refusal, [&](InstallConduitTable *table, int32_t position) {
    return table->GetEntryDword(position, valueName, value, defaultValue);
  });
}

}  // namespace

extern "C" {

// The record is passed by value, so changing the fields of InstallConduitRecord changes what
// callers must pass. OnEntry is not used here: it would refuse an ID that is not in the table yet
// with -1003.
VELKOR_DECL int32_t VELKOR_API ImRegister(InstallConduitRecord record) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    // Only the ID is checked at this level; the other fields reach Register as the caller gave
    // them.
    if (record.creatorId == 0)
      return ERR_INVALID_INSTALL_ID;
    if (!install::table)
      return ERR_OUT_OF_MEMORY;
    return install::table->Register(record);
  });
}

VELKOR_DECL int32_t VELKOR_API ImRegisterID(uint32_t installId) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    if (installId == 0)
      return ERR_INVALID_INSTALL_ID;
    // This gives the same code as OnEntry for a null table, and in the same order: ID 0 is
    // reported first whether or not the library is loaded.
    if (!install::table)
      return ERR_OUT_OF_MEMORY;
    return install::table->RegisterId(installId);
  });
}

VELKOR_DECL int32_t VELKOR_API ImUnregisterID(uint32_t installId) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    // There is no argument besides the ID to check, hence the refusal of 0.
    return OnEntry(installId, 0, [](InstallConduitTable *table, int32_t position) {
      return table->UnregisterAt(position);
    });
  });
}

VELKOR_DECL int32_t VELKOR_API ImSetDirectory(uint32_t installId, const char *text) noexcept {
  // The text is not checked here; a null one is passed on to SetEntryString as it is.
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(installId, 0, install::kDirectoryValue, text); });
}
VELKOR_DECL int32_t VELKOR_API ImSetExtension(uint32_t installId, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(installId, 0, install::kExtensionsValue, text); });
}
VELKOR_DECL int32_t VELKOR_API ImSetModule(uint32_t installId, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(installId, 0, install::kModuleValue, text); });
}
VELKOR_DECL int32_t VELKOR_API ImSetName(uint32_t installId, const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetText(installId, 0, install::kNameValue, text); });
}
VELKOR_DECL int32_t VELKOR_API ImSetMask(uint32_t installId, uint32_t value) noexcept {
  return base::InUnit(base::CallAccess::kWrite,
                      [&]() -> int32_t { return SetWord(installId, 0, install::kMaskValue, value); });
}
VELKOR_DECL int32_t VELKOR_API ImSetPrerequisites(uint32_t installId, uint32_t value) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    return SetWord(installId, 0, install::kPrerequisitesValue, value);
  });
}

// The value name is checked once the table is scanned.
VELKOR_DECL int32_t VELKOR_API ImSetDWord(uint32_t installId, const char *valueName,
                                          uint32_t value) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    // A null name becomes a refusal instead of an early return, so ID 0 and a null table are still
    // reported first. The lambda that would use the name is then not run.
    return SetWord(installId, valueName ? 0 : ERR_INVALID_POINTER, valueName, value);
  });
}
VELKOR_DECL int32_t VELKOR_API ImSetString(uint32_t installId, const char *valueName,
                                           const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    return SetText(installId, valueName ? 0 : ERR_INVALID_POINTER, valueName, text);
  });
}

VELKOR_DECL int32_t VELKOR_API ImGetDirectory(uint32_t installId, char *buffer, int32_t *size) noexcept {
  // kRead does not mean the shared table stays as it was: the scan in OnEntry rebuilds its entries
  // for getters too.
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // CheckTextOutput runs first, as an argument, yet its result waits behind the ID test, the
    // table test and the scan.
    return GetText(installId, base::CheckTextOutput(buffer, size), install::kDirectoryValue, buffer, size,
                   nullptr);
  });
}

// Checks its pointers before the scan; the results are those of the others.
VELKOR_DECL int32_t VELKOR_API ImGetExtension(uint32_t installId, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // This repeats the test in OnEntry because the buffer check now comes before that call.
    // Without it, ID 0 with a refused buffer would give the buffer's error.
    if (installId == 0)
      return ERR_INVALID_INSTALL_ID;
    if (int32_t rc = base::CheckTextOutput(buffer, size))
      return rc;
    return GetText(installId, 0, install::kExtensionsValue, buffer, size, nullptr);
  });
}

VELKOR_DECL int32_t VELKOR_API ImGetModule(uint32_t installId, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    return GetText(installId, base::CheckTextOutput(buffer, size), install::kModuleValue, buffer, size,
                   nullptr);
  });
}
VELKOR_DECL int32_t VELKOR_API ImGetName(uint32_t installId, char *buffer, int32_t *size) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    return GetText(installId, base::CheckTextOutput(buffer, size), install::kNameValue, buffer, size,
                   nullptr);
  });
}

VELKOR_DECL int32_t VELKOR_API ImGetMask(uint32_t installId, uint32_t *value) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    return GetWord(installId, value ? 0 : ERR_INVALID_POINTER, install::kMaskValue, value, kWordMissing);
  });
}
VELKOR_DECL int32_t VELKOR_API ImGetPrerequisites(uint32_t installId, uint32_t *value) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    return GetWord(installId, value ? 0 : ERR_INVALID_POINTER, install::kPrerequisitesValue, value,
                   kWordMissing);
  });
}

VELKOR_DECL int32_t VELKOR_API ImGetDWord(uint32_t installId, const char *valueName, uint32_t *value,
                                          uint32_t defaultValue) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // Pointers come before even the ID here: ID 0 with a null name gives ERR_INVALID_POINTER,
    // where ImSetDWord gives ERR_INVALID_INSTALL_ID.
    if (!valueName || !value)
      return ERR_INVALID_POINTER;
    return GetWord(installId, 0, valueName, value, defaultValue);
  });
}

VELKOR_DECL int32_t VELKOR_API ImGetString(uint32_t installId, const char *valueName, char *buffer,
                                           int32_t *size, const char *defaultText) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // A null defaultText is let through, as it is the value the named getters pass themselves.
    if (!valueName || !buffer || !size)
      return ERR_INVALID_POINTER;
    return GetText(installId, 0, valueName, buffer, size, defaultText);
  });
}

}  // extern "C"
