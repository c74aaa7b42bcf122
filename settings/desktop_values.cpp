// Free access to any value below the desktop root, or below
// "Zentrel Manager\". Only the pointers that carry results back are checked
// here; everything else is the store's to judge.
#include <cstring>

#include "base/call_unit.h"
#include "include/velkor.h"
#include "settings/settings_names.h"
#include "store/store.h"

namespace {

// "Zentrel Manager\" followed by a subsection, built without allocating.
// A section too long for the store is cut one character past its limit, so
// that the store refuses it as it would the whole.
class ManagerSection {
 public:
  explicit ManagerSection(const char *subsection) {
    // sizeof counts the terminator of the key's name, which must not be copied ahead of the
    // backslash.
    const size_t prefix = sizeof settings::kManagerKey - 1;
    std::memcpy(text_, settings::kManagerKey, prefix);
    text_[prefix] = '\\';
    size_t length = prefix + 1;
    // A null subsection adds nothing and leaves the bare prefix with its backslash. The loop stops
    // at kRoom - 1 to keep the last place for the terminator.
    for (const char *p = subsection; p && *p && length < kRoom - 1; ++p)
      text_[length++] = *p;
    text_[length] = '\0';
  }
  const char *c_str() const { return text_; }

 private:
  // Room for kMaxPath characters, the one extra that marks a section as too long, and the
  // terminator.
  static constexpr size_t kRoom = store::kMaxPath + 2;
  char text_[kRoom];
};

int32_t GetString(const char *section, const char *valueName, char *buffer, int32_t *size,
                  const char *defaultText) {
  if (!size)
    return ERR_INVALID_POINTER;
  // The store works on a copy of the size, which is written back even when the read fails, so the
  // caller sees the count the store left there.
  int32_t count = *size;
  int32_t rc = store::ReadString(section, valueName, buffer, &count, defaultText);
  *size = count;
  return store::MapStoreResult(rc);
}

}  // namespace

extern "C" {

VELKOR_DECL int32_t VELKOR_API OvSetValueDword(const char *section, const char *valueName,
                                               uint32_t value) noexcept {
  // The work runs as a lambda inside a unit opened for writing; the store's own result code is
  // mapped to the library's before it leaves.
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    return store::MapStoreResult(store::WriteDword(section, valueName, value));
  });
}

VELKOR_DECL int32_t VELKOR_API OvGetValueDword(const char *section, const char *valueName, uint32_t *value,
                                               uint32_t defaultValue) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!value)
      return ERR_INVALID_POINTER;
    // The local starts as the default and is copied out whatever the result, so after a failed
    // read *value no longer holds what the caller had in it.
    uint32_t local = defaultValue;
    int32_t rc = store::ReadDword(section, valueName, &local, defaultValue);
    *value = local;
    return store::MapStoreResult(rc);
  });
}

VELKOR_DECL int32_t VELKOR_API OvSetValueString(const char *section, const char *valueName,
                                                const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    // A null text is not caught here but goes on to the store.
    return store::MapStoreResult(store::WriteString(section, valueName, text));
  });
}

VELKOR_DECL int32_t VELKOR_API OvGetValueString(const char *section, const char *valueName, char *buffer,
                                                int32_t *size, const char *defaultText) noexcept {
  // The buffer is passed on unchecked; a null size is the one thing GetString refuses itself.
  return base::InUnit(base::CallAccess::kRead,
                      [&]() -> int32_t { return GetString(section, valueName, buffer, size, defaultText); });
}

VELKOR_DECL int32_t VELKOR_API OvSetZentrelValueDword(const char *subsection, const char *valueName,
                                                      uint32_t value) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    // Calls another exported function from inside a unit, so units must be able to nest. The inner
    // call has already mapped the result, which is therefore returned as it is. The temporary
    // section lives until the call ends, so its pointer stays good throughout.
    return OvSetValueDword(ManagerSection(subsection).c_str(), valueName, value);
  });
}

VELKOR_DECL int32_t VELKOR_API OvGetZentrelValueDword(const char *subsection, const char *valueName,
                                                      uint32_t *value, uint32_t defaultValue) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    if (!value)
      return ERR_INVALID_POINTER;
    uint32_t local = defaultValue;
    int32_t rc = store::ReadDword(ManagerSection(subsection).c_str(), valueName, &local, defaultValue);
    // Unlike OvGetValueDword, this leaves *value untouched when the read fails; a caller cannot
    // count on finding the default there.
    if (rc == store::STORE_OK)
      *value = local;
    return store::MapStoreResult(rc);
  });
}

VELKOR_DECL int32_t VELKOR_API OvSetZentrelValueString(const char *subsection, const char *valueName,
                                                       const char *text) noexcept {
  return base::InUnit(base::CallAccess::kWrite, [&]() -> int32_t {
    // Nests a second unit in the same way as OvSetZentrelValueDword, and needs no mapping of its
    // own.
    return OvSetValueString(ManagerSection(subsection).c_str(), valueName, text);
  });
}

VELKOR_DECL int32_t VELKOR_API OvGetZentrelValueString(const char *subsection, const char *valueName,
                                                       char *buffer, int32_t *size,
                                                       const char *defaultText) noexcept {
  return base::InUnit(base::CallAccess::kRead, [&]() -> int32_t {
    // Goes straight to the shared helper, so only one unit is entered. The size is written back on
    // failure here too, in contrast to the DWORD read.
    return GetString(ManagerSection(subsection).c_str(), valueName, buffer, size, defaultText);
  });
}

}  // extern "C"
