// The built library as a caller sees it: every exported function by name (and
// on Windows by ordinal), nothing else exported, and on 32-bit Windows each
// function removing its own arguments from the stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "include/velkor.h"
#include "support/registry_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Bytes of arguments a function of this type takes, in 4-byte stack slots.
template <class R, class... A>
constexpr uint32_t ArgBytes(R(VELKOR_API *)(A...)) {
  // Each argument is rounded up to whole 4-byte slots: a uint16_t gives (2 + 3) / 4 * 4 = 4, an
  // 8-byte type 8. The leading 0u makes the sum 0 for a function without arguments.
  return (0u + ... + static_cast<uint32_t>((sizeof(A) + 3) / 4 * 4));
}

struct Export {
  const char *name;
  int ordinal;
  // Read only by the 32-bit Windows test, which compares it with what the callee really removed.
  uint32_t argBytes;
};

// The name serves as text for the lookups and, inside decltype, gives the type declared in the
// header without evaluating anything. The null pointer only lets ArgBytes deduce the argument
// types; it is never called.
#define EXPORT(name, ordinal) \
  { #name, ordinal, ArgBytes(static_cast <decltype(&name)>(nullptr)) }
// An export added or removed must change here and in the module definition file together, since
// the tests compare names, ordinals and the total count.
const Export kExports[] = {
    EXPORT(VkInstallConduit, 1),
    EXPORT(VkGetLibVersion, 2),
    EXPORT(VkGetConduitCount, 4),
    EXPORT(VkGetCreatorIDList, 5),
    EXPORT(VkGetConduitCreatorID, 10),
    EXPORT(VkSetCreatorPriority, 40),
    EXPORT(VkGetCreatorPriority, 41),
    EXPORT(VkSetCreatorIntegrate, 44),
    EXPORT(VkGetCreatorIntegrate, 45),
    EXPORT(VkSetCreatorName, 46),
    EXPORT(VkGetCreatorName, 47),
    EXPORT(VkSetCreatorDirectory, 48),
    EXPORT(VkGetCreatorDirectory, 49),
    EXPORT(VkSetCreatorRemote, 50),
    EXPORT(VkGetCreatorRemote, 51),
    EXPORT(VkSetCreatorUser, 52),
    EXPORT(VkGetCreatorUser, 53),
    EXPORT(VkSetCreatorTitle, 54),
    EXPORT(VkGetCreatorTitle, 55),
    EXPORT(VkSetCreatorInfo, 56),
    EXPORT(VkGetCreatorInfo, 57),
    EXPORT(VkSetCreatorModule, 58),
    EXPORT(VkGetCreatorModule, 59),
    EXPORT(VkSetCreatorArgument, 60),
    EXPORT(VkGetCreatorArgument, 61),
    EXPORT(VkGetCreatorFile, 62),
    EXPORT(VkSetCreatorFile, 63),
    EXPORT(VkGetConduitByCreator, 64),
    EXPORT(VkRemoveConduitByCreatorID, 65),
    EXPORT(VkInstallCreator, 67),
    EXPORT(VkGetCreatorType, 69),
    EXPORT(VkGetCreatorRegPath, 70),
    EXPORT(VkSetComPort, 80),
    EXPORT(VkGetComPort, 81),
    EXPORT(VkSetBackupConduit, 82),
    EXPORT(VkGetBackupConduit, 83),
    EXPORT(VkSetNotifierDll, 84),
    EXPORT(VkGetNotifierDll, 85),
    EXPORT(VkSetPCIdentifier, 86),
    EXPORT(VkGetPCIdentifier, 87),
    EXPORT(VkGetCorePath, 88),
    EXPORT(VkSetCorePath, 89),
    EXPORT(VkGetZentrelExecPath, 90),
    EXPORT(VkSetZentrelExecPath, 91),
    EXPORT(VkConvertCreatorIDToString, 100),
    EXPORT(VkConvertStringToCreatorID, 101),
    EXPORT(VkSetCreatorValueDword, 110),
    EXPORT(VkGetCreatorValueDword, 111),
    EXPORT(VkSetCreatorValueString, 112),
    EXPORT(VkGetCreatorValueString, 113),
    EXPORT(VkRemoveConduitByName, 151),
    EXPORT(OvSetValueDword, 160),
    EXPORT(OvGetValueDword, 161),
    EXPORT(OvSetValueString, 162),
    EXPORT(OvGetValueString, 163),
    EXPORT(OvSetZentrelValueDword, 164),
    EXPORT(OvGetZentrelValueDword, 165),
    EXPORT(OvSetZentrelValueString, 166),
    EXPORT(OvGetZentrelValueString, 167),
};
#undef EXPORT

TEST(Exports, ModuleDefinitionListsExactlyTheseFunctions) {
  std::ifstream def(VELKOR_DEF_FILE);
  ASSERT_TRUE(def) << VELKOR_DEF_FILE;
  std::map<std::string, int> listed;
  std::string line;
  while (std::getline(def, line)) {
    std::istringstream words(line);
    std::string name, ordinal;
    // A line counts only if its second word is @ and something more: "VkGetLibVersion @2" is
    // stored as 2, a one-word line is skipped. The size check keeps a lone @ from std::stoi, which
    // throws on an empty string.
    if (words >> name >> ordinal && ordinal.size() > 1 && ordinal[0] == '@')
      listed[name] = std::stoi(ordinal.substr(1));
  }
  std::map<std::string, int> expected;
  for (const Export &e : kExports)
    expected[e.name] = e.ordinal;
  EXPECT_EQ(expected, listed);
}

#ifdef _WIN32

HMODULE LoadBuiltLibrary() {
  // The build tree as Wine's Z: drive sees it.
  std::string path = std::string("Z:") + VELKOR_LIBRARY_FILE;
  // LoadLibraryA wants backslashes in a path, so /build/x.dll becomes Z:\build\x.dll.
  for (char &c : path)
    if (c == '/')
      c = '\\';
  return LoadLibraryA(path.c_str());
}

#if defined(__i386__)
// Calls fn with eight zero arguments on the stack and returns how many bytes
// the function removed from it.
uint32_t BytesRemovedByCallee(FARPROC fn) {
  // Both values sit in esi and edi, which a callee must preserve, so they survive the call. The
  // last instruction restores esp from before, which balances the stack whatever the callee
  // removed.
  uint32_t before, after;
  asm volatile(
      "movl %%esp, %0\n\t"
      "pushl $0\n\tpushl $0\n\tpushl $0\n\tpushl $0\n\t"
      "pushl $0\n\tpushl $0\n\tpushl $0\n\tpushl $0\n\t"
      "call *%2\n\t"
      "movl %%esp, %1\n\t"
      "movl %0, %%esp\n\t"
      : "=&S"(before), "=&D"(after)
      : "b"(fn)
      : "eax", "ecx", "edx", "memory", "cc");
  // The eight pushes leave esp at before - 32. A function that removes 12 bytes returns with esp
  // at before - 20, so the result is 12; one that leaves the cleanup to its caller gives 0.
  return after - (before - 32);
}
#endif

TEST(Exports, EveryFunctionByNameAndOrdinal) {
  HMODULE library = LoadBuiltLibrary();
  ASSERT_NE(nullptr, library);
  for (const Export &e : kExports) {
    FARPROC byName = GetProcAddress(library, e.name);
    FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(e.ordinal));
    EXPECT_NE(nullptr, byName) << e.name;
    EXPECT_EQ(byName, byOrdinal) << e.name;
  }
  // Nothing else: one entry per function in the export table.
  auto *base = reinterpret_cast<const unsigned char *>(library);
  // A module handle is the address where the image is mapped, so relative addresses in its headers
  // become pointers by adding base.
  auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + dir.VirtualAddress);
  auto *functions = reinterpret_cast<const DWORD *>(base + exports->AddressOfFunctions);
  // The address table has a slot for each ordinal from the lowest to the highest, so an unused one
  // such as 3 holds zero and is not counted.
  size_t used = 0;
  for (DWORD i = 0; i < exports->NumberOfFunctions; ++i)
    used += functions[i] != 0;
  // The listed names were looked up above, so equal counts leave no room for others: this check
  // shows an export by ordinal alone, the next an extra name.
  EXPECT_EQ(sizeof kExports / sizeof kExports[0], used);
  EXPECT_EQ(sizeof kExports / sizeof kExports[0], exports->NumberOfNames);
  FreeLibrary(library);
}

TEST(Exports, ImportsOnlySystemLibraries) {
  HMODULE library = LoadBuiltLibrary();
  ASSERT_NE(nullptr, library);
  auto *base = reinterpret_cast<const unsigned char *>(library);
  auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto *import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
  int count = 0;
  // The import table carries no count; a descriptor with a zero Name ends it.
  for (; import->Name != 0; ++import, ++count) {
    std::string name = reinterpret_cast<const char *>(base + import->Name);
    // Import names may be spelled in either case, so they are compared in capitals.
    for (char &c : name)
      c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(name == "KERNEL32.DLL" || name == "ADVAPI32.DLL" || name == "USER32.DLL" ||
                name == "MSVCRT.DLL")
        << name;
  }
  // Keeps the test from passing on a table that lists nothing.
  EXPECT_GT(count, 0);
  FreeLibrary(library);
}

#if defined(__i386__)
TEST(Exports, CalleeRemovesItsArguments) {
  HMODULE library = LoadBuiltLibrary();
  ASSERT_NE(nullptr, library);
  for (const Export &e : kExports) {
    FARPROC fn = GetProcAddress(library, e.name);
    // Stops here on a failed lookup, because the next line calls the pointer.
    ASSERT_NE(nullptr, fn) << e.name;
    EXPECT_EQ(e.argBytes, BytesRemovedByCallee(fn)) << e.name;
  }
  FreeLibrary(library);
}
#endif

#else

// The test installs a creator, and its final count of 1 holds only if the catalogue starts empty.
class LoadedLibrary : public testsupport::RegistryTest {};

TEST_F(LoadedLibrary, EveryFunctionByName) {
  // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
  // not at a later call.
  void *library = dlopen(VELKOR_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, library) << dlerror();
  for (const Export &e : kExports)
    EXPECT_NE(nullptr, dlsym(library, e.name)) << e.name;
  // On Windows the system supplies these memory functions; here a caller must find them through
  // the library.
  for (const char *name :
       {"GlobalAlloc", "GlobalReAlloc", "GlobalLock", "GlobalUnlock", "GlobalFree", "GlobalSize"})
    EXPECT_NE(nullptr, dlsym(library, name)) << name;
  // dlsym gives an untyped pointer, so the signatures here and below are written by hand and must
  // match the header.
  auto version = reinterpret_cast<uint16_t (*)()>(dlsym(library, "VkGetLibVersion"));
  ASSERT_NE(nullptr, version);
  EXPECT_EQ(2, version());
  // Loading attached the library: its catalogue works from the first call.
  auto install = reinterpret_cast<int32_t (*)(const char *, int32_t)>(dlsym(library, "VkInstallCreator"));
  auto count = reinterpret_cast<int32_t (*)()>(dlsym(library, "VkGetConduitCount"));
  ASSERT_NE(nullptr, install);
  ASSERT_NE(nullptr, count);
  EXPECT_EQ(0, install("dlop", 0));
  EXPECT_EQ(1, count());
  dlclose(library);
}

#endif

}  // namespace
