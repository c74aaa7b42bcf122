// Process attach and detach: the load count and the process-wide catalogue
// objects, created in order at the first attach and destroyed at the last
// detach.
#include "frame/lifetime.h"

#include "platform/module.h"

namespace frame {
namespace {

int32_t loadCount = 0;
plat::ModuleHandle moduleHandle = nullptr;

// One step of the attach sequence: creates its object, or fails.
struct CatalogueStep {
  bool (*create)();
  void (*destroy)();
};

// The catalogue objects in creation (and destruction) order.
const CatalogueStep kSteps[] = {
    {nullptr, nullptr},  // placeholder until the first catalogue joins
};

void DestroyFirst(int n) {
  for (int i = 0; i < n; ++i)
    if (kSteps[i].destroy)
      kSteps[i].destroy();
}

}  // namespace

int ProcessAttach(plat::ModuleHandle module) {
  if (loadCount != 0) {
    ++loadCount;
    return 1;
  }
  moduleHandle = module;
  const int steps = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);
  for (int i = 0; i < steps; ++i) {
    if (kSteps[i].create && !kSteps[i].create()) {
      DestroyFirst(i);
      moduleHandle = nullptr;
      return 0;
    }
  }
  loadCount = 1;
  return 1;
}

int ProcessDetach() {
  if (loadCount > 0 && --loadCount == 0) {
    const int steps = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);
    DestroyFirst(steps);
    moduleHandle = nullptr;
  }
  return 1;
}

int32_t LoadCount() {
  return loadCount;
}

plat::ModuleHandle LibraryModule() {
  return moduleHandle;
}

}  // namespace frame

extern "C" VELKOR_DECL uint16_t VELKOR_API VkGetLibVersion(void) {
  return VELKOR_LIB_VERSION;
}
