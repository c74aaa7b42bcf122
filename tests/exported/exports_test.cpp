// The built library as a caller sees it: every exported function by name (and
// on Windows by ordinal), nothing else exported, and on 32-bit Windows each
// function removing its own arguments from the stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
  // Each size is rounded up to a multiple of 4, so a 2-byte argument takes 4 bytes and a record
  // passed by value its whole rounded size. On 32-bit Windows a pointer and a uint32_t make 8. The
  // leading 0u gives 0 for a function without arguments.
  return (0u + ... + static_cast<uint32_t>((sizeof(A) + 3) / 4 * 4));
}

struct Export {
  const char *name;
  int ordinal;
  // Compared only in the 32-bit Windows test; elsewhere the number is computed but not used.
  uint32_t argBytes;
};

// The name in the table and the type measured come from the same word, so a function the header
// does not declare fails to compile. Only the type is used, through a null pointer, so the
// function itself need not be linked into the test.
#define EXPORTED(name, ordinal) \
  { #name, ordinal, ArgBytes(static_cast <decltype(&name)>(nullptr)) }
// The one list the tests below share. A new export needs a row here and the same ordinal in the
// module definition file, or the comparison fails. Gaps between ordinals are fine, but a number
// once given should stay, since a caller may bind by it.
const Export kExports[] = {
    EXPORTED(VkInstallConduit, 1),
    EXPORTED(VkGetLibVersion, 2),
    EXPORTED(VkGetConduitCount, 4),
    EXPORTED(VkGetCreatorIDList, 5),
    EXPORTED(VkGetConduitCreatorID, 10),
    EXPORTED(VkSetCreatorPriority, 40),
    EXPORTED(VkGetCreatorPriority, 41),
    EXPORTED(VkSetCreatorIntegrate, 44),
    EXPORTED(VkGetCreatorIntegrate, 45),
    EXPORTED(VkSetCreatorName, 46),
    EXPORTED(VkGetCreatorName, 47),
    EXPORTED(VkSetCreatorDirectory, 48),
    EXPORTED(VkGetCreatorDirectory, 49),
    EXPORTED(VkSetCreatorRemote, 50),
    EXPORTED(VkGetCreatorRemote, 51),
    EXPORTED(VkSetCreatorUser, 52),
    EXPORTED(VkGetCreatorUser, 53),
    EXPORTED(VkSetCreatorTitle, 54),
    EXPORTED(VkGetCreatorTitle, 55),
    EXPORTED(VkSetCreatorInfo, 56),
    EXPORTED(VkGetCreatorInfo, 57),
    EXPORTED(VkSetCreatorModule, 58),
    EXPORTED(VkGetCreatorModule, 59),
    EXPORTED(VkSetCreatorArgument, 60),
    EXPORTED(VkGetCreatorArgument, 61),
    EXPORTED(VkGetCreatorFile, 62),
    EXPORTED(VkSetCreatorFile, 63),
    EXPORTED(VkGetConduitByCreator, 64),
    EXPORTED(VkRemoveConduitByCreatorID, 65),
    EXPORTED(VkInstallCreator, 67),
    EXPORTED(VkGetCreatorType, 69),
    EXPORTED(VkGetCreatorRegPath, 70),
    EXPORTED(VkSetComPort, 80),
    EXPORTED(VkGetComPort, 81),
    EXPORTED(VkSetBackupConduit, 82),
    EXPORTED(VkGetBackupConduit, 83),
    EXPORTED(VkSetNotifierDll, 84),
    EXPORTED(VkGetNotifierDll, 85),
    EXPORTED(VkSetPCIdentifier, 86),
    EXPORTED(VkGetPCIdentifier, 87),
    EXPORTED(VkGetCorePath, 88),
    EXPORTED(VkSetCorePath, 89),
    EXPORTED(VkGetZentrelExecPath, 90),
    EXPORTED(VkSetZentrelExecPath, 91),
    EXPORTED(VkConvertCreatorIDToString, 100),
    EXPORTED(VkConvertStringToCreatorID, 101),
    EXPORTED(VkSetCreatorValueDword, 110),
    EXPORTED(VkGetCreatorValueDword, 111),
    EXPORTED(VkSetCreatorValueString, 112),
    EXPORTED(VkGetCreatorValueString, 113),
    EXPORTED(UiGetCount, 130),
    EXPORTED(UiGetCreatorIDList, 131),
    EXPORTED(UiGetCreatorID, 132),
    EXPORTED(UiInstallCreator, 133),
    EXPORTED(UiRemoveByCreatorID, 134),
    EXPORTED(UiSetCreatorModule, 135),
    EXPORTED(UiGetCreatorModule, 136),
    EXPORTED(UiSetCreatorDirectory, 137),
    EXPORTED(UiGetCreatorDirectory, 138),
    EXPORTED(UiSetCreatorFile, 139),
    EXPORTED(UiGetCreatorFile, 140),
    EXPORTED(UiSetCreatorDword, 141),
    EXPORTED(UiGetCreatorDword, 142),
    EXPORTED(UiSetCreatorString, 143),
    EXPORTED(UiGetCreatorString, 144),
    EXPORTED(VkRestoreZentrelSettings, 150),
    EXPORTED(VkRemoveConduitByName, 151),
    EXPORTED(OvSetValueDword, 160),
    EXPORTED(OvGetValueDword, 161),
    EXPORTED(OvSetValueString, 162),
    EXPORTED(OvGetValueString, 163),
    EXPORTED(OvSetZentrelValueDword, 164),
    EXPORTED(OvGetZentrelValueDword, 165),
    EXPORTED(OvSetZentrelValueString, 166),
    EXPORTED(OvGetZentrelValueString, 167),
    EXPORTED(ImRegister, 168),
    EXPORTED(ImRegisterID, 169),
    EXPORTED(ImUnregisterID, 170),
    EXPORTED(ImSetDirectory, 171),
    EXPORTED(ImSetExtension, 172),
    EXPORTED(ImSetMask, 173),
    EXPORTED(ImSetModule, 174),
    EXPORTED(ImSetName, 175),
    EXPORTED(ImSetPrerequisites, 176),
    EXPORTED(ImSetDWord, 177),
    EXPORTED(ImSetString, 178),
    EXPORTED(ImGetDirectory, 179),
    EXPORTED(ImGetExtension, 180),
    EXPORTED(ImGetMask, 181),
    EXPORTED(ImGetModule, 182),
    EXPORTED(ImGetName, 183),
    EXPORTED(ImGetPrerequisites, 184),
    EXPORTED(ImGetDWord, 185),
    EXPORTED(ImGetString, 186),
    EXPORTED(NmRegister, 187),
    EXPORTED(NmUnregister, 188),
    EXPORTED(NmGetCount, 189),
    EXPORTED(NmFind, 190),
    EXPORTED(NmGetByIndex, 191),
    EXPORTED(NmRenameByIndex, 192),
};

TEST(Exports, ModuleDefinitionListsExactlyTheseFunctions) {
  std::ifstream def(VELKOR_DEF_FILE);
  ASSERT_TRUE(def) << VELKOR_DEF_FILE;
  std::map<std::string, int> listed;
  std::string line;
  // A line counts when its second word is '@' followed by at least one more character: a name
  // followed by "@40" gives 40. Headings and blank lines do not fit that form and are passed over,
  // and words after the ordinal are not looked at.
  while (std::getline(def, line)) {
    std::istringstream words(line);
    std::string name, ordinal;
    if (words >> name >> ordinal && ordinal.size() > 1 && ordinal[0] == '@')
      listed[name] = std::stoi(ordinal.substr(1));
  }
  std::map<std::string, int> expected;
  for (const Export &e : kExports)
    expected[e.name] = e.ordinal;
  // Comparing whole maps catches a function missing on either side as well as a different ordinal,
  // whatever order the file lists them in.
  EXPECT_EQ(expected, listed);
}

#ifdef _WIN32

// Gives null when the library cannot be loaded, which the callers check. Each successful load is
// paired with a FreeLibrary.
HMODULE LoadBuiltLibrary() {
  // The build tree as Wine's Z: drive sees it.
  std::string path = std::string("Z:") + VELKOR_LIBRARY_FILE;
  // LoadLibrary expects backslashes in a path, while the build passes forward slashes.
  for (char &c : path)
    if (c == '/')
      c = '\\';
  return LoadLibraryA(path.c_str());
}

#if defined(__i386__)
// Calls fn with bytes zero bytes of arguments on the stack and returns how
// many bytes the function removed from it.
uint32_t BytesRemovedByCallee(FARPROC fn, uint32_t bytes) {
  // The assembly keeps the old stack pointer in esi, which a callee must preserve, lowers esp by
  // bytes and fills that room with zeros. After the call it notes esp and then restores it from
  // esi, so even a wrong removal leaves this function's stack intact.
  uint32_t before, after, count = bytes;
  asm volatile(
      "movl %%esp, %0\n\t"
      "subl %%ecx, %%esp\n\t"
      "movl %%esp, %%edi\n\t"
      "xorl %%eax, %%eax\n\t"
      "cld\n\t"
      "rep stosb\n\t"
      "call *%3\n\t"
      "movl %%esp, %1\n\t"
      "movl %0, %%esp\n\t"
      : "=&S"(before), "=&D"(after), "+c"(count)
      : "b"(fn)
      : "eax", "edx", "memory", "cc");
  // The stack stood at before - bytes when the call was made, so the rise above that is what the
  // callee removed. With 40 bytes passed and 8 removed, after is before - 32 and the result is 8.
  // A function that leaves its arguments to the caller would give 0.
  return after - (before - bytes);
}
#endif

TEST(Exports, EveryFunctionByNameAndOrdinal) {
  HMODULE library = LoadBuiltLibrary();
  ASSERT_NE(nullptr, library);
  for (const Export &e : kExports) {
    FARPROC byName = GetProcAddress(library, e.name);
    FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(e.ordinal));
    EXPECT_NE(nullptr, byName) << e.name;
    // Both lookups must lead to the same address, so two functions with swapped ordinals would be
    // caught.
    EXPECT_EQ(byName, byOrdinal) << e.name;
  }
  // Nothing else: one entry per function in the export table.
  auto *base = reinterpret_cast<const unsigned char *>(library);
  // A module handle is the address where the image is mapped, so its headers can be read in place.
  // The addresses inside them are offsets from that base.
  auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + dir.VirtualAddress);
  auto *functions = reinterpret_cast<const DWORD *>(base + exports->AddressOfFunctions);
  // The address table runs over the whole span of ordinals and holds a zero for each unused
  // number, so NumberOfFunctions would count the gaps too. Only the entries in use are counted.
  size_t used = 0;
  for (DWORD i = 0; i < exports->NumberOfFunctions; ++i)
    used += functions[i] != 0;
  EXPECT_EQ(sizeof kExports / sizeof kExports[0], used);
  // The count of names is checked as well, since a second name for a listed function would not add
  // an address.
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
  // The list of imported libraries ends with an entry whose Name is zero.
  for (; import->Name != 0; ++import, ++count) {
    std::string name = reinterpret_cast<const char *>(base + import->Name);
    // Import names may be in any letter case, so they are put in capitals before the comparison.
    for (char &c : name)
      c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // A library linked against a further DLL, such as a compiler's runtime, fails here, because a
    // caller would then have to supply that file too.
    EXPECT_TRUE(name == "KERNEL32.DLL" || name == "ADVAPI32.DLL" || name == "USER32.DLL" ||
                name == "MSVCRT.DLL")
        << name;
  }
  // Without this, an empty import list would pass with nothing compared.
  EXPECT_GT(count, 0);
  FreeLibrary(library);
}

#if defined(__i386__)
TEST(Exports, CalleeRemovesItsArguments) {
  HMODULE library = LoadBuiltLibrary();
  ASSERT_NE(nullptr, library);
  for (const Export &e : kExports) {
    // The functions are really called, with null for each pointer argument, so an exported
    // function has to return normally from such a call for this test to go on.
    FARPROC fn = GetProcAddress(library, e.name);
    ASSERT_NE(nullptr, fn) << e.name;
    // More than the function takes, all zero: it must remove its own only.
    EXPECT_EQ(e.argBytes, BytesRemovedByCallee(fn, e.argBytes + 32)) << e.name;
  }
  FreeLibrary(library);
}
#endif

#else

// The test installs a conduit through the loaded library, so it runs on the registry fixture.
class LoadedLibrary : public testsupport::RegistryTest {};

TEST_F(LoadedLibrary, EveryFunctionByName) {
  // RTLD_NOW makes an unresolved symbol fail the load itself, and RTLD_LOCAL keeps the library's
  // symbols out of later lookups, so its functions are reached through dlsym alone.
  void *library = dlopen(VELKOR_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, library) << dlerror();
  for (const Export &e : kExports)
    EXPECT_NE(nullptr, dlsym(library, e.name)) << e.name;
  // Outside Windows the library itself has to supply these memory functions, since callers need
  // them to lock and free the blocks it returns.
  for (const char *name :
       {"GlobalAlloc", "GlobalReAlloc", "GlobalLock", "GlobalUnlock", "GlobalFree", "GlobalSize"})
    EXPECT_NE(nullptr, dlsym(library, name)) << name;
  auto version = reinterpret_cast<uint16_t (*)()>(dlsym(library, "VkGetLibVersion"));
  ASSERT_NE(nullptr, version);
  EXPECT_EQ(2, version());
  // Loading attached the library: its catalogue works from the first call.
  auto install = reinterpret_cast<int32_t (*)(const char *, int32_t)>(dlsym(library, "VkInstallCreator"));
  auto count = reinterpret_cast<int32_t (*)()>(dlsym(library, "VkGetConduitCount"));
  ASSERT_NE(nullptr, install);
  ASSERT_NE(nullptr, count);
  // The count of 1 that follows expects a registry with no conduit in it before this install.
  EXPECT_EQ(0, install("dlop", 0));
  EXPECT_EQ(1, count());
  dlclose(library);
}

#endif

// The built library loaded as a caller loads it, apart from the test's own
// copy of the code.
class LoadedCopy {
 public:
#ifdef _WIN32
  // A failed load is not reported here. Loaded() has to be asked before Get is used.
  LoadedCopy() : library_(LoadBuiltLibrary()) {}
  // Unloads the library, so a pointer obtained from Get must not be called once this object is
  // gone.
  ~LoadedCopy() {
    if (library_)
      FreeLibrary(library_);
  }
  // The name is looked up at run time and F is taken on trust, so the type must match the real
  // function, calling convention included. An unknown name gives null.
  template <class F>
  F Get(const char *name) const {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(library_, name)));
  }
  bool Loaded() const {
    return library_ != nullptr;
  }

 private:
  HMODULE library_;
#else
  LoadedCopy() : library_(dlopen(VELKOR_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedCopy() {
    if (library_)
      dlclose(library_);
  }
  // As on Windows, nothing checks F against the function found, and a missing name gives null.
  template <class F>
  F Get(const char *name) const {
    return reinterpret_cast<F>(dlsym(library_, name));
  }
  bool Loaded() const {
    return library_ != nullptr;
  }

 private:
  void *library_;
#endif
};

class CallerCompiledApart : public testsupport::RegistryTest {};

TEST_F(CallerCompiledApart, PassesTheInstallRecordByValue) {
  LoadedCopy library;
  ASSERT_TRUE(library.Loaded());
  using Register = int32_t(VELKOR_API *)(InstallConduitRecord);
  using GetText = int32_t(VELKOR_API *)(uint32_t, char *, int32_t *);
  using GetWord = int32_t(VELKOR_API *)(uint32_t, uint32_t *);
  // Registration and the getters come from the same loaded library, so the getters look where that
  // copy put the record.
  auto registerRecord = library.Get<Register>("ImRegister");
  auto getMask = library.Get<GetWord>("ImGetMask");
  ASSERT_NE(nullptr, registerRecord);
  ASSERT_NE(nullptr, getMask);

  InstallConduitRecord record;
  // Fields the test does not set go across as zeros and not as whatever the stack held.
  std::memset(&record, 0, sizeof record);
  std::strcpy(record.directory, "dir");
  std::strcpy(record.extensions, "ext");
  // The four bytes of the mask differ enough that a shifted or shortened field would not read back
  // the same.
  record.mask = 0xA5A5F00Du;
  std::strcpy(record.module, "module.dll");
  // The getters below pass this same number to find the record again.
  record.creatorId = 0x494E5354u;
  std::strcpy(record.name, "by value");
  ASSERT_EQ(0, registerRecord(record));

  // These fields lie at different places in the record. If caller and library disagreed on its
  // layout or on how it is passed, at least one of them would come back wrong.
  const struct {
    const char *getter, *text;
  } texts[] = {{"ImGetDirectory", "dir"},
               {"ImGetExtension", "ext"},
               {"ImGetModule", "module.dll"},
               {"ImGetName", "by value"}};
  for (const auto &t : texts) {
    auto get = library.Get<GetText>(t.getter);
    ASSERT_NE(nullptr, get) << t.getter;
    char buffer[32] = {};
    int32_t size = sizeof buffer;
    EXPECT_EQ(0, get(0x494E5354u, buffer, &size)) << t.getter;
    EXPECT_STREQ(t.text, buffer) << t.getter;
  }
  // Starts at 0, so the mask can match only if the getter stored it.
  uint32_t mask = 0;
  EXPECT_EQ(0, getMask(0x494E5354u, &mask));
  EXPECT_EQ(0xA5A5F00Du, mask);
}

}  // namespace
