/*
 * A caller of the installed library, built with nothing but what an install
 * or a package gives: the header, the library (through its import library on
 * Windows) and its CMake package or velkor.pc. Exits 0 when every call gives
 * what the interface promises; on Windows it also reads VELKOR.dll's version
 * resource back.
 */
#include <stdio.h>
#include <string.h>
#include <velkor.h>

#ifdef _WIN32
#include <stdlib.h>
#include <windows.h>
#else
#include <velkor_global.h>
#endif

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "velkor_consumer: %s failed\n", what);
    failures++;
  }
}

#ifdef _WIN32
/* The file and product versions of the VELKOR.dll this program loaded. */
static void check_version_resource(const char *expected) {
  char path[MAX_PATH] = "";
  char fixed_text[64];
  DWORD ignored = 0;
  DWORD bytes;
  void *info;
  VS_FIXEDFILEINFO *fixed = NULL;
  char *text = NULL;
  UINT length = 0;

  GetModuleFileNameA(GetModuleHandleA("VELKOR.dll"), path, sizeof path);
  bytes = GetFileVersionInfoSizeA(path, &ignored);
  check(bytes > 0, "the version resource of VELKOR.dll");
  if (bytes == 0)
    return;
  info = malloc(bytes);
  if (info && GetFileVersionInfoA(path, 0, bytes, info)) {
    check(VerQueryValueA(info, "\\", (void **)&fixed, &length) && fixed, "the fixed file version");
    if (fixed) {
      snprintf(fixed_text, sizeof fixed_text, "%u.%u.%u", (unsigned)HIWORD(fixed->dwFileVersionMS),
               (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS));
      check(strcmp(fixed_text, expected) == 0, "the fixed file version's value");
      check(fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
                fixed->dwProductVersionLS == fixed->dwFileVersionLS,
            "the fixed product version");
    }
    check(VerQueryValueA(info, "\\StringFileInfo\\040904B0\\FileVersion", (void **)&text, &length) &&
              strcmp(text, expected) == 0,
          "the FileVersion text");
    check(VerQueryValueA(info, "\\StringFileInfo\\040904B0\\ProductVersion", (void **)&text, &length) &&
              strcmp(text, expected) == 0,
          "the ProductVersion text");
  } else {
    check(0, "reading the version resource");
  }
  free(info);
}
#endif

int main(void) {
  const char *creator = "Pkgc";
  uint32_t number = 0;
  char text[64];
  int32_t size;
  VkMemHandle block = NULL;

  check(VkGetLibVersion() == VELKOR_LIB_VERSION, "VkGetLibVersion");
  check(VkConvertStringToCreatorID("abcd", &number) == 0 && number == 0x61626364u,
        "VkConvertStringToCreatorID");
  check(VkConvertStringToCreatorID("abc", &number) == ERR_INVALID_CREATOR_ID,
        "VkConvertStringToCreatorID of a short text");
  size = sizeof text;
  check(VkConvertCreatorIDToString(number, text, &size) == 0 && strcmp(text, "abcd") == 0,
        "VkConvertCreatorIDToString");

  /* A conduit through the registry: installed, named, read back as a record
     in movable memory, removed. */
  VkRemoveConduitByCreatorID(creator); /* one an interrupted run left */
  check(VkInstallCreator(creator, 0) == 0, "VkInstallCreator");
  check(VkSetCreatorName(creator, "Package check") == 0, "VkSetCreatorName");
  size = sizeof text;
  check(VkGetCreatorName(creator, text, &size) == 0 && strcmp(text, "Package check") == 0 && size == 14,
        "VkGetCreatorName");
  check(VkGetConduitByCreator(creator, &block) == 0 && block != NULL, "VkGetConduitByCreator");
  if (block) {
    const ConduitInfoRecord *record = (const ConduitInfoRecord *)GlobalLock(block);
    check(record && record->version == 100 && memcmp(record->creatorText, "Pkgc", 5) == 0,
          "the conduit information record");
    GlobalUnlock(block);
    GlobalFree(block);
  }
  check(VkRemoveConduitByCreatorID(creator) == 1, "VkRemoveConduitByCreatorID");
  size = sizeof text;
  check(VkGetCreatorName(creator, text, &size) == ERR_INVALID_CREATOR_ID, "VkGetCreatorName once removed");

#ifdef _WIN32
  check_version_resource(VELKOR_EXPECTED_VERSION);
#endif
  if (failures == 0)
    printf("velkor_consumer: all calls as expected\n");
  return failures == 0 ? 0 : 1;
}
