// The named texts of a conduit's key: each one's setter and getter by
// creator, and the value it stands for.
#pragma once
#include "include/velkor.h"

namespace testsupport {

using SetCreatorText = int32_t(VELKOR_API *)(const char *creator, const char *text);
using GetCreatorText = int32_t(VELKOR_API *)(const char *creator, char *buffer, int32_t *size);

struct TextPair {
  const char *name;
  SetCreatorText set;
  GetCreatorText get;
  const char *valueName;
};

inline constexpr TextPair kTextPairs[] = {
    {"Name", VkSetCreatorName, VkGetCreatorName, "Conduit"},
    {"File", VkSetCreatorFile, VkGetCreatorFile, "File0"},
    {"Directory", VkSetCreatorDirectory, VkGetCreatorDirectory, "Directory"},
    {"Remote", VkSetCreatorRemote, VkGetCreatorRemote, "Remote0"},
    {"User", VkSetCreatorUser, VkGetCreatorUser, "Username"},
    {"Title", VkSetCreatorTitle, VkGetCreatorTitle, "Name"},
    {"Info", VkSetCreatorInfo, VkGetCreatorInfo, "Information"},
    {"Module", VkSetCreatorModule, VkGetCreatorModule, "Module"},
    {"Argument", VkSetCreatorArgument, VkGetCreatorArgument, "Arguments"},
};

}  // namespace testsupport
