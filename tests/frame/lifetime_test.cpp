// Loading and unloading: the load count, the catalogue objects and the
// rollback of a failed attach.
#include <gtest/gtest.h>

#include <string>

#include "conduits/conduits.h"
#include "frame/lifetime.h"
#include "include/velkor.h"
#include "installconduits/install_conduits.h"
#include "notifiers/notifier_list.h"
#include "platform/faults.h"
#include "support/registry_fixture.h"
#include "uimodules/ui_modules.h"

namespace {

TEST(Frame, VersionIsTwo) {
  EXPECT_EQ(2, VkGetLibVersion());
}

TEST(Frame, LoadCountAndModuleFollowAttachAndDetach) {
  // The test run holds one attachment already.
  const int32_t held = frame::LoadCount();
  ASSERT_GE(held, 1);
  plat::ModuleHandle module = plat::LibraryModule();
  EXPECT_EQ(1, frame::ProcessAttach(nullptr));
  EXPECT_EQ(held + 1, frame::LoadCount());
  EXPECT_EQ(module, plat::LibraryModule());  // kept from the first attach
  EXPECT_EQ(1, frame::ProcessDetach());
  EXPECT_EQ(held, frame::LoadCount());
}

TEST(Frame, FullUnloadAndReload) {
  const int32_t held = frame::LoadCount();
  plat::ModuleHandle module = plat::LibraryModule();
  for (int32_t i = 0; i < held; ++i)
    frame::ProcessDetach();
  EXPECT_EQ(0, frame::LoadCount());
  EXPECT_EQ(nullptr, plat::LibraryModule());
  EXPECT_EQ(nullptr, conduits::table);
  EXPECT_EQ(nullptr, notifiers::list);
  EXPECT_EQ(nullptr, uimodules::table);
  EXPECT_EQ(2, VkGetLibVersion());

  // Any catalogue object that cannot be made refuses the load and leaves
  // nothing behind: the first, the second, ... until every one is made.
  int failing = 1;
  for (; failing < 20; ++failing) {
    faults::Reset();
    faults::FailNth(faults::Op::ObjectAlloc, failing);
    if (frame::ProcessAttach(module) == 1)
      break;
    EXPECT_EQ(0, frame::LoadCount()) << failing;
    EXPECT_EQ(nullptr, conduits::table) << failing;
    EXPECT_EQ(nullptr, install::table) << failing;
    EXPECT_EQ(nullptr, notifiers::list) << failing;
    EXPECT_EQ(nullptr, uimodules::table) << failing;
    EXPECT_EQ(nullptr, plat::LibraryModule()) << failing;
  }
  faults::Reset();
  ASSERT_LT(failing, 20) << "the load never succeeded";
  frame::ProcessDetach();

  for (int32_t i = 0; i < held; ++i)
    ASSERT_EQ(1, frame::ProcessAttach(module));
  EXPECT_EQ(held, frame::LoadCount());
  EXPECT_EQ(module, plat::LibraryModule());
  ASSERT_NE(nullptr, conduits::table);
  EXPECT_EQ(0, conduits::table->count);
  ASSERT_NE(nullptr, install::table);
  ASSERT_NE(nullptr, uimodules::table);
  ASSERT_NE(nullptr, notifiers::list);
}

class FrameRegistry : public testsupport::RegistryTest {};

// The first attach reads nothing from the registry: every call scans before
// it reads a catalogue object, so the notifiers and install conduits are
// found by the first calls all the same.
TEST_F(FrameRegistry, TheFirstAttachReadsNothingAndTheFirstCallsFindAll) {
  ASSERT_EQ(0, VkSetNotifierDll(3, "a.dll"));
  ASSERT_EQ(0, ImRegisterID(7));
  const int32_t held = frame::LoadCount();
  plat::ModuleHandle module = plat::LibraryModule();
  for (int32_t i = 0; i < held; ++i)
    frame::ProcessDetach();
  faults::Reset();
  ASSERT_EQ(1, frame::ProcessAttach(module));
  EXPECT_EQ(0, faults::Calls(faults::Op::Any));
  int32_t count = 0;
  EXPECT_EQ(0, NmGetCount(&count));
  EXPECT_EQ(1, count);
  EXPECT_EQ(0, ImSetMask(7, 1));
  EXPECT_EQ(ERR_NOT_FOUND, ImSetMask(8, 1));
  for (int32_t i = 1; i < held; ++i)
    ASSERT_EQ(1, frame::ProcessAttach(module));
}

// Three stand-in objects record the order in which they come and go.
std::string events;
bool failThird = false;

template <char Name, bool Fails = false>
frame::CatalogueStep Recording() {
  return {[] {
            if (Fails && failThird)
              return false;
            events += '+';
            events += Name;
            return true;
          },
          [] {
            events += '-';
            events += Name;
          }};
}

TEST(Frame, FailedCreationDestroysTheEarlierObjectsInOrder) {
  const frame::CatalogueStep steps[] = {Recording<'a'>(), Recording<'b'>(), Recording<'c', true>()};
  events.clear();
  failThird = true;
  EXPECT_FALSE(frame::CreateAll(steps, 3));
  EXPECT_EQ("+a+b-a-b", events);
  events.clear();
  failThird = false;
  EXPECT_TRUE(frame::CreateAll(steps, 3));
  frame::DestroyAll(steps, 3);
  EXPECT_EQ("+a+b+c-a-b-c", events);
}

struct Counted {
  Counted() { ++alive; }
  ~Counted() { --alive; }
  static int alive;
};
int Counted::alive = 0;
Counted *first = nullptr;
Counted *second = nullptr;

TEST(Frame, ObjectStepsAllocateFromThePlatform) {
  const frame::CatalogueStep steps[] = {frame::ObjectStep<Counted, &first>(),
                                        frame::ObjectStep<Counted, &second>()};
  faults::FailNth(faults::Op::ObjectAlloc, 2);
  EXPECT_FALSE(frame::CreateAll(steps, 2));
  EXPECT_EQ(nullptr, first);
  EXPECT_EQ(nullptr, second);
  EXPECT_EQ(0, Counted::alive);
  faults::Reset();
  EXPECT_TRUE(frame::CreateAll(steps, 2));
  EXPECT_NE(nullptr, first);
  EXPECT_EQ(2, Counted::alive);
  frame::DestroyAll(steps, 2);
  EXPECT_EQ(nullptr, second);
  EXPECT_EQ(0, Counted::alive);
}

}  // namespace
