// The exported install-conduit functions: registration, removal and the
// values of an install conduit's key, each named by its install ID.
#include "exported/call_unit.h"
#include "exported/loaded.h"
#include "include/velkor.h"
#include "installconduits/install_conduits.h"
#include "installconduits/install_names.h"

namespace {

using base::IfLoaded;
using base::InUnit;
using base::kRead;
using base::kWrite;
using install::BufferCheck;
using install::GetNamedText;
using install::GetText;
using install::GetWord;
using install::kWordMissing;
using install::OnInstallConduit;
using install::SetText;
using install::SetWord;
using install::Table;

}  // namespace

// The named values of an install conduit's key, one row each: the exports'
// names (ImSet..., ImGet...), the value's name and, for a text, when its
// getter checks the caller's buffer.
#define VELKOR_INSTALL_TEXTS(X)                          \
  X(Directory, kDirectoryValue, BufferCheck::kAfterScan) \
  X(Extension, kExtensionsValue, BufferCheck::kFirst)    \
  X(Module, kModuleValue, BufferCheck::kAfterScan)       \
  X(Name, kNameValue, BufferCheck::kAfterScan)
#define VELKOR_INSTALL_NUMBERS(X) \
  X(Mask, kMaskValue)             \
  X(Prerequisites, kPrerequisitesValue)

#define VELKOR_INSTALL_TEXT(Suffix, valueName, check)                                                       \
  VELKOR_DECL int32_t VELKOR_API ImSet##Suffix(uint32_t installId, const char *text) noexcept {             \
    return InUnit(kWrite, [&] { return SetText(installId, 0, install::valueName, text); });                 \
  }                                                                                                         \
  VELKOR_DECL int32_t VELKOR_API ImGet##Suffix(uint32_t installId, char *buffer, int32_t *size) noexcept {  \
    return InUnit(kRead, [&] { return GetNamedText(installId, install::valueName, check, buffer, size); }); \
  }
#define VELKOR_INSTALL_NUMBER(Suffix, valueName)                                                           \
  VELKOR_DECL int32_t VELKOR_API ImSet##Suffix(uint32_t installId, uint32_t value) noexcept {              \
    return InUnit(kWrite, [&] { return SetWord(installId, 0, install::valueName, value); });               \
  }                                                                                                        \
  VELKOR_DECL int32_t VELKOR_API ImGet##Suffix(uint32_t installId, uint32_t *value) noexcept {             \
    return InUnit(kRead, [&] {                                                                             \
      return GetWord(installId, value ? 0 : ERR_INVALID_POINTER, install::valueName, value, kWordMissing); \
    });                                                                                                    \
  }

extern "C" {

VELKOR_DECL int32_t VELKOR_API ImRegister(InstallConduitRecord record) noexcept {
  return InUnit(kWrite, [&] {
    if (record.creatorId == 0)
      return ERR_INVALID_INSTALL_ID;
    return IfLoaded(install::table, [&](Table &table) { return install::Register(table, record); });
  });
}

VELKOR_DECL int32_t VELKOR_API ImRegisterID(uint32_t installId) noexcept {
  return InUnit(kWrite, [&] {
    if (installId == 0)
      return ERR_INVALID_INSTALL_ID;
    return IfLoaded(install::table, [&](Table &table) { return install::RegisterId(table, installId); });
  });
}

VELKOR_DECL int32_t VELKOR_API ImUnregisterID(uint32_t installId) noexcept {
  return InUnit(kWrite, [&] {
    return OnInstallConduit(install::table, installId, 0, [](Table &table, int32_t position) {
      return install::UnregisterAt(table, position);
    });
  });
}

VELKOR_INSTALL_TEXTS(VELKOR_INSTALL_TEXT)
VELKOR_INSTALL_NUMBERS(VELKOR_INSTALL_NUMBER)

// The value name is checked once the table is scanned.
VELKOR_DECL int32_t VELKOR_API ImSetDWord(uint32_t installId, const char *valueName,
                                          uint32_t value) noexcept {
  return InUnit(kWrite,
                [&] { return SetWord(installId, valueName ? 0 : ERR_INVALID_POINTER, valueName, value); });
}
VELKOR_DECL int32_t VELKOR_API ImSetString(uint32_t installId, const char *valueName,
                                           const char *text) noexcept {
  return InUnit(kWrite,
                [&] { return SetText(installId, valueName ? 0 : ERR_INVALID_POINTER, valueName, text); });
}

VELKOR_DECL int32_t VELKOR_API ImGetDWord(uint32_t installId, const char *valueName, uint32_t *value,
                                          uint32_t defaultValue) noexcept {
  return InUnit(kRead, [&] {
    if (!valueName || !value)
      return ERR_INVALID_POINTER;
    return GetWord(installId, 0, valueName, value, defaultValue);
  });
}

VELKOR_DECL int32_t VELKOR_API ImGetString(uint32_t installId, const char *valueName, char *buffer,
                                           int32_t *size, const char *defaultText) noexcept {
  return InUnit(kRead, [&] {
    if (!valueName || !buffer || !size)
      return ERR_INVALID_POINTER;
    return GetText(installId, 0, valueName, buffer, size, defaultText);
  });
}

}  // extern "C"
