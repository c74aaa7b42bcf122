// Exported calls of several processes on one hive at once: each call is one
// unit, so no install is lost and no creator gets two keys.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "include/velkor.h"
#include "support/child_process.h"
#include "support/registry_fixture.h"

namespace {

using testsupport::ExitCode;
using testsupport::Spawn;

class Overlap : public testsupport::RegistryTest {};

std::string Creator(int process, int i) {
  char text[8];
  std::snprintf(text, sizeof text, "%c%c%02d", 'a' + process, 'a' + process, i);
  return text;
}

// The key path of every conduit, by creator.
std::vector<std::string> ConduitPaths() {
  CreatorListRecord list[100];
  int32_t count = 100;
  std::vector<std::string> paths;
  if (VkGetCreatorIDList(list, &count) != 0)
    return paths;
  for (int32_t i = 0; i < count; ++i) {
    char path[300];
    int32_t size = sizeof path;
    if (VkGetCreatorRegPath(list[i].creatorText, path, &size) == 0)
      paths.push_back(path);
  }
  return paths;
}

TEST_F(Overlap, ProcessesInstallingAtOnceLoseNothing) {
  constexpr int kProcesses = 8;
  constexpr int kEach = 10;
  ASSERT_EQ(0, VkInstallCreator("keep", 0));  // touched by nobody
  int go[2];
  ASSERT_EQ(0, pipe(go));
  std::vector<pid_t> children;
  for (int process = 0; process < kProcesses; ++process) {
    children.push_back(Spawn([&, process] {
      close(go[1]);
      char start;
      if (read(go[0], &start, 1) != 0)
        return 2;
      int failures = 0;
      for (int i = 0; i < kEach; ++i) {
        failures += VkInstallCreator(Creator(process, i).c_str(), i % 2) != 0;
        // Every process tries one shared creator too: one of them gets it.
        const int32_t shared = VkInstallCreator("both", 0);
        failures += shared != 0 && shared != ERR_CREATOR_ALREADY_INSTALLED;
        failures += VkGetCreatorType("keep") != 0;  // a reader never misses it
      }
      return failures;
    }));
  }
  close(go[0]);
  close(go[1]);  // all start at once
  for (pid_t child : children)
    EXPECT_EQ(0, ExitCode(child));

  EXPECT_EQ(kProcesses * kEach + 2, VkGetConduitCount());
  for (int process = 0; process < kProcesses; ++process)
    for (int i = 0; i < kEach; ++i)
      EXPECT_GE(VkGetCreatorType(Creator(process, i).c_str()), 0) << Creator(process, i);
  // One key per creator and no number twice.
  const std::vector<std::string> paths = ConduitPaths();
  EXPECT_EQ(paths.size(), std::set<std::string>(paths.begin(), paths.end()).size());
}

}  // namespace
#endif
