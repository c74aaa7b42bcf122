#include "frame/lifetime.h"

#include "conduits/conduit_table.h"

namespace frame {

conduits::ConduitTable *conduitTable = nullptr;

namespace {

int32_t loadCount = 0;
plat::ModuleHandle moduleHandle = nullptr;

// The catalogue objects, in the order they are made and destroyed.
const CatalogueStep kSteps[] = {
    ObjectStep<conduits::ConduitTable, &conduitTable>(),
};
constexpr int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);

}  // namespace

bool CreateAll(const CatalogueStep *steps, int count) {
  for (int i = 0; i < count; ++i) {
    if (!steps[i].create()) {
      DestroyAll(steps, i);
      return false;
    }
  }
  return true;
}

void DestroyAll(const CatalogueStep *steps, int count) {
  for (int i = 0; i < count; ++i)
    steps[i].destroy();
}

int ProcessAttach(plat::ModuleHandle module) {
  if (loadCount != 0) {
    ++loadCount;
    return 1;
  }
  moduleHandle = module;
  if (!CreateAll(kSteps, kStepCount)) {
    moduleHandle = nullptr;
    return 0;
  }
  loadCount = 1;
  return 1;
}

int ProcessDetach() {
  if (loadCount > 0 && --loadCount == 0) {
    DestroyAll(kSteps, kStepCount);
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
