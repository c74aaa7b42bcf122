// The exported notifier functions: register, unregister, count, find, read
// and rename the notifiers of the sync manager.
#include "base/call_unit.h"
#include "base/loaded.h"
#include "include/velkor.h"
#include "notifiers/notifier_list.h"

namespace {

using base::IfLoaded;
using base::InUnit;
using base::kRead;
using base::kWrite;
using notifiers::NotifierList;

}  // namespace

extern "C" {

VELKOR_DECL int32_t VELKOR_API NmRegister(const char *module) noexcept {
  return InUnit(kWrite, [&] {
    return IfLoaded(notifiers::list, [&](NotifierList &list) {
      const NotifierList::Hold hold(list);
      if (int32_t rc = list.RescanRequiring(module))
        return rc;
      return list.Register(module);
    });
  });
}

VELKOR_DECL int32_t VELKOR_API NmUnregister(const char *module) noexcept {
  return InUnit(kWrite, [&] {
    return IfLoaded(notifiers::list, [&](NotifierList &list) {
      const NotifierList::Hold hold(list);
      if (int32_t rc = list.RescanRequiring(module))
        return rc;
      const int32_t position = list.FindByModule(module);
      if (position < 0)
        return position;
      return list.RemoveAt(position);
    });
  });
}

VELKOR_DECL int32_t VELKOR_API NmGetCount(int32_t *count) noexcept {
  return InUnit(kRead, [&] {
    return IfLoaded(notifiers::list, [&](NotifierList &list) {
      const NotifierList::Hold hold(list);
      if (int32_t rc = list.RescanRequiring(count))
        return rc;
      *count = list.count;
      return 0;
    });
  });
}

VELKOR_DECL int32_t VELKOR_API NmFind(const char *module) noexcept {
  return InUnit(kRead, [&] {
    return IfLoaded(notifiers::list, [&](NotifierList &list) {
      const NotifierList::Hold hold(list);
      if (int32_t rc = list.RescanRequiring(module))
        return rc;
      return list.FindByModule(module);
    });
  });
}

VELKOR_DECL int32_t VELKOR_API NmGetByIndex(int32_t position, char *buffer, int32_t *size) noexcept {
  return InUnit(kRead, [&] {
    if (!buffer || !size)
      return ERR_INVALID_POINTER;
    return IfLoaded(notifiers::list, [&](NotifierList &list) {
      const NotifierList::Hold hold(list);
      return list.GetModuleAt(position, buffer, size);
    });
  });
}

VELKOR_DECL int32_t VELKOR_API NmRenameByIndex(int32_t position, const char *module) noexcept {
  return InUnit(kWrite, [&] {
    if (!module || !*module)
      return ERR_INVALID_POINTER;
    return IfLoaded(notifiers::list, [&](NotifierList &list) {
      const NotifierList::Hold hold(list);
      return list.RenameAt(position, module);
    });
  });
}

}  // extern "C"
