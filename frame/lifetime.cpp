/*
 * Makes the four catalogue objects at the first attach and destroys them at the last detach, with
 * loadCount counting the attaches between. The platform's hooks and client::Attach and Detach all
 * come through ProcessAttach and ProcessDetach, so they share that count.
 */
#include "frame/lifetime.h"

#include "conduits/conduit_names.h"
#include "conduits/conduits.h"
#include "include/velkor.h"
#include "installconduits/install_conduits.h"
#include "installconduits/install_names.h"
#include "notifiers/notifier_list.h"
#include "uimodules/ui_modules.h"
#include "uimodules/ui_names.h"

namespace frame {
namespace {

int32_t loadCount = 0;

// The catalogue objects, in the order they are made and destroyed.
const CatalogueStep kSteps[] = {
    ObjectStep<numbered::Table, &conduits::table, &conduits::kLayout>(),
    ObjectStep<numbered::Table, &install::table, &install::kLayout>(),
    ObjectStep<notifiers::NotifierList, &notifiers::list>(),
    ObjectStep<numbered::Table, &uimodules::table, &uimodules::kLayout>(),
};
constexpr int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);

}  // namespace

bool CreateAll(const CatalogueStep *steps, int count) {
  for (int i = 0; i < count; ++i) {
    if (!steps[i].create()) {
      // Passing i undoes only the steps that worked: if the third fails, i is 2 and the first two
      // are destroyed.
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
  plat::KeepLibraryModule(module);
  // On a failure the module is dropped again and the count stays 0, so a later attach starts
  // afresh.
  if (!CreateAll(kSteps, kStepCount)) {
    plat::KeepLibraryModule(nullptr);
    return 0;
  }
  loadCount = 1;
  return 1;
}

int ProcessDetach() {
  // The test for a positive count comes first, so a detach without an attach changes nothing.
  if (loadCount > 0 && --loadCount == 0) {
    DestroyAll(kSteps, kStepCount);
    plat::KeepLibraryModule(nullptr);
  }
  return 1;
}

int32_t LoadCount() {
  return loadCount;
}

}  // namespace frame

namespace plat {

int OnProcessAttach(ModuleHandle module) {
  return frame::ProcessAttach(module);
}

int OnProcessDetach() {
  return frame::ProcessDetach();
}

}  // namespace plat

extern "C" VELKOR_DECL uint16_t VELKOR_API VkGetLibVersion(void) noexcept {
  return VELKOR_LIB_VERSION;
}
