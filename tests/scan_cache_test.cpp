// Kept scans against fresh ones: random sequences of exported calls, made by
// several processes in turn with raw registry writes between them, give
// every result and output alike whether the processes keep their scans or
// walk the tree for every decision.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/call_unit.h"
#include "base/creator_id.h"
#include "catalogue/view.h"
#include "conduits/conduits.h"
#include "include/velkor.h"
#include "platform/faults.h"
#include "platform/proof.h"
#include "store/store.h"
#include "support/conduit_records.h"
#include "support/registry_fixture.h"
#include "text/key_names.h"
#include "uimodules/ui_modules.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sqlite3.h>

#include "platform/posix/registry_file.h"
#include "support/child_process.h"
#endif

namespace {

// RunSequence draws each step's actor from 0 to kProcesses, so with three processes the draw 3
// means a raw write, about one step in four.
constexpr int kProcesses = 3;
constexpr int kSteps = 120;
// Some of them the restore's own.
const char *const kCreators[] = {"aaaa", "bbbb", "cccc", "kvla", "tupo", "Sajo"};
// Must equal the number of entries in kCreators, since Call uses it as the modulus of its index.
// The raw writers use it too, for the number of identifying values they draw from.
constexpr int kCreatorCount = 6;

std::string Text(const char *buffer, int32_t rc) {
  return rc == 0 ? std::string(" \"") + buffer + "\"" : std::string();
}

#ifdef _WIN32
constexpr char kCapture[] = "Software\\VelkorCapture";
constexpr char kElsewhere[] = "Software\\VelkorElsewhere";
constexpr char kLinkKey[] = "Software\\Norvale\\Orvik Desktop\\UiModule8";

std::string RemapCurrentUser() {
  static HKEY capture = nullptr;
  if (capture) {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(capture);
    capture = nullptr;
    return " back";
  }
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kCapture, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &capture,
                      nullptr) != 0)
    return " no capture";
  return " mapped " + std::to_string(RegOverridePredefKey(HKEY_CURRENT_USER, capture));
}

// The full name of a key of HKEY_CURRENT_USER, as a link names its target.
std::wstring FullName(const char *path) {
  using QueryKey = LONG(WINAPI *)(HANDLE, int, void *, ULONG, ULONG *);
  const auto query = reinterpret_cast<QueryKey>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryKey")));
  HKEY key = nullptr;
  union {
    ULONG length;
    wchar_t text[512];
  } name = {};
  ULONG got = 0;
  bool named = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) == 0;
  named = named && query && query(key, 3 /* KeyNameInformation */, &name, sizeof name, &got) == 0;
  if (key)
    RegCloseKey(key);
  return named ? std::wstring(name.text + sizeof(ULONG) / sizeof(wchar_t), name.length / sizeof(wchar_t))
               : std::wstring();
}

// Gives the key an empty DACL (nobody may open it), or none (anybody may).
LONG SetDacl(HKEY parent, const char *path, bool empty) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(parent, path, 0, WRITE_DAC, &key);
  if (rc != 0)
    return rc;
  SECURITY_DESCRIPTOR descriptor;
  ACL acl;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  InitializeAcl(&acl, sizeof acl, ACL_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, empty ? &acl : nullptr, FALSE);
  rc = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
  RegCloseKey(key);
  return rc;
}

// Whether a change of a key's security signals a notification that asks
// for it: Windows does; Wine (8.0) signals none, so there no kept view can
// see one.
bool SecurityChangesNotify() {
  static const bool notifies = [] {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kElsewhere, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != 0)
      return false;
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_SECURITY, event, TRUE);
    SetDacl(HKEY_CURRENT_USER, kElsewhere, false);
    const bool signalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    CloseHandle(event);
    RegCloseKey(key);
    return signalled;
  }();
  return notifies;
}

// What the Windows runs leave outside the desktop root, and the link in
// it, which deleting the root would follow.
void CleanElsewhere() {
  using DeleteKey = LONG(WINAPI *)(HANDLE);
  const auto remove = reinterpret_cast<DeleteKey>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
  HKEY link = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kLinkKey, REG_OPTION_OPEN_LINK, DELETE | KEY_ALL_ACCESS, &link) == 0) {
    remove(link);
    RegCloseKey(link);
  }
  // Keys left closed to all are opened again, so that the root can go.
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norvale\\Orvik Desktop", 0, KEY_READ, &root) == 0) {
    char name[300];
    for (DWORD i = 0, size = sizeof name;
         RegEnumKeyExA(root, i, name, &size, nullptr, nullptr, nullptr, nullptr) == 0;
         ++i, size = sizeof name)
      SetDacl(root, name, false);
    RegCloseKey(root);
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, kCapture);
  RegDeleteTreeA(HKEY_CURRENT_USER, kElsewhere);
  RegDeleteKeyA(HKEY_CURRENT_USER, kCapture);
  RegDeleteKeyA(HKEY_CURRENT_USER, kElsewhere);
}
#endif

// One exported call chosen by r, as a line of what it gave.
std::string Call(uint32_t r) {
  const char *creator = kCreators[(r / 32) % kCreatorCount];
  const uint32_t small = (r / 256) % 5;
  const std::string line = std::to_string(r % 21) + " " + creator + " " + std::to_string(small) + ":";
  char buffer[300] = {};
  int32_t size = sizeof buffer;
  uint32_t value = 0;
  int32_t rc = 0;
  switch (r % 21) {
    case 0:
      return line + std::to_string(VkInstallCreator(creator, static_cast<int32_t>(small % 2)));
    case 1:
      return line + std::to_string(VkRemoveConduitByCreatorID(creator));
    case 2:
      return line + std::to_string(VkGetConduitCount());
    case 3: {
      CreatorListRecord list[8] = {};
      int32_t count = 8;
      std::string out = line + std::to_string(VkGetCreatorIDList(list, &count)) + " " + std::to_string(count);
      for (int32_t i = 0; i < count && i < 8; ++i)
        out += std::string(" ") + std::string(list[i].creatorText, 4) + std::to_string(list[i].kind);
      return out;
    }
    case 4:
      rc = VkGetConduitCreatorID(static_cast<int32_t>(small), buffer, &size);
      return line + std::to_string(rc) + Text(buffer, rc);
    case 5:
      return line + std::to_string(VkSetCreatorPriority(creator, small));
    case 6:
      rc = VkGetCreatorPriority(creator, &value);
      return line + std::to_string(rc) + " " + std::to_string(value);
    case 7:
      rc = VkGetCreatorRegPath(creator, buffer, &size);
      return line + std::to_string(rc) + Text(buffer, rc);
    case 8:
      return line + std::to_string(UiInstallCreator(creator));
    case 9:
      return line + std::to_string(UiRemoveByCreatorID(creator));
    case 10:
      rc = UiGetCreatorID(static_cast<int32_t>(small), buffer, &size);
      return line + std::to_string(rc) + Text(buffer, rc) + " " + std::to_string(UiGetCount());
    case 11:
      return line + std::to_string(ImRegisterID(small + 1));
    case 12:
      return line + std::to_string(ImUnregisterID(small + 1));
    case 13:
      rc = ImGetMask(small + 1, &value);
      return line + std::to_string(rc) + " " + std::to_string(value);
    case 14:
      return line + std::to_string(NmRegister(kCreators[small]));
    case 15:
      rc = NmGetCount(reinterpret_cast<int32_t *>(&value));
      return line + std::to_string(rc) + " " + std::to_string(value);
    case 16:
      // A restore now and then: many decisions in one unit.
      return line + std::to_string(small < 2 ? VkRestoreZentrelSettings(static_cast<int32_t>(small))
                                             : VkGetCreatorType(creator));
    case 17: {
      // An identifying value written through the generic setters, in
      // another letter case than the catalogues use.
      const std::string section = (small % 2 ? "component" : "APPLICATION") + std::to_string(small % 3);
      return line + std::to_string(OvSetValueDword(section.c_str(), "CREATOR", 0x61616161u + small));
    }
    case 18: {
      // Keys among the catalogues' that sort otherwise in upper and lower case.
      const std::string section = (small % 2 ? std::string("_") : std::string()) + creator;
      return line + std::to_string(OvSetValueString(section.c_str(), "Title", "t"));
    }
    case 19: {
      // A key of a catalogue made by hand below another.
      const std::string section = std::string("UiModule") + std::to_string(small) + "\\Component9";
      return line + std::to_string(OvSetValueDword(section.c_str(), "Creator", 0x62626262u));
    }
    default:
#ifdef _WIN32
      // HKEY_CURRENT_USER mapped to a key of its own for this process, or
      // back, as installers that capture registrations do.
      if (small >= 3)
        return line + RemapCurrentUser();
#endif
      return line + std::to_string(VkGetCreatorType(creator));
  }
}

// A write to the registry that passes by the library, chosen by r: an
// identifying value changed, or a key without subkeys deleted.
#ifdef _WIN32
// A link below the root to a key elsewhere, and what is written there: a
// catalogue key's creator, a UI module below it.
std::string LinkWrite(HKEY root, uint32_t r) {
  HKEY target = nullptr;
  const std::string targetPath = std::string(kElsewhere) + "\\Target";
  if (RegCreateKeyExA(HKEY_CURRENT_USER, targetPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                      nullptr) != 0)
    return " no target";
  std::string line;
  HKEY link = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kLinkKey, REG_OPTION_OPEN_LINK, KEY_READ, &link) == 0) {
    RegCloseKey(link);
  } else if (RegCreateKeyExA(root, "UiModule8", 0, nullptr, REG_OPTION_CREATE_LINK,
                             KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr) == 0) {
    const std::wstring name = FullName(targetPath.c_str());
    line += " link " + std::to_string(RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                                                     reinterpret_cast<const BYTE *>(name.data()),
                                                     static_cast<DWORD>(name.size() * sizeof(wchar_t))));
    RegCloseKey(link);
  }
  const DWORD creator = 0x61616161u + r / 64 % kCreatorCount * 0x01010101u;
  HKEY below = nullptr;
  if (RegCreateKeyExA(target, r / 8 % 2 ? "UiModule3" : "Component4", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &below, nullptr) == 0) {
    line +=
        " below " + std::to_string(RegSetValueExA(below, "Creator", 0, REG_DWORD,
                                                  reinterpret_cast<const BYTE *>(&creator), sizeof creator));
    RegCloseKey(below);
  }
  line +=
      " target " + std::to_string(RegSetValueExA(target, "Creator", 0, REG_DWORD,
                                                 reinterpret_cast<const BYTE *>(&creator), sizeof creator));
  RegCloseKey(target);
  return line;
}

std::string RawWrite(uint32_t r) {
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Norvale\\Orvik Desktop", 0, KEY_ALL_ACCESS, &root) != 0)
    return "raw: no root";
  DWORD subkeys = 0;
  RegQueryInfoKeyA(root, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
  std::string line = "raw " + std::to_string(r % 2) + ":";
  char name[300];
  DWORD length = sizeof name;
  if (subkeys == 0 ||
      RegEnumKeyExA(root, r / 2 % subkeys, name, &length, nullptr, nullptr, nullptr, nullptr) != 0) {
    RegCloseKey(root);
    return line + " none";
  }
  line += name;
  // Now and then a link, or a key's security taken away or given back.
  if (r / 2 % 4 == 3) {
    line += LinkWrite(root, r);
  } else if (r / 2 % 8 == 6 && SecurityChangesNotify()) {
    line += " dacl " + std::to_string(SetDacl(root, name, r / 16 % 2 == 0));
  } else if (r % 2) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, name, 0, KEY_ALL_ACCESS, &key) == 0) {
      const DWORD creator = 0x61616161u + r / 64 % kCreatorCount * 0x01010101u;
      line += " " + std::to_string(RegSetValueExA(key, "Creator", 0, REG_DWORD,
                                                  reinterpret_cast<const BYTE *>(&creator), sizeof creator));
      RegCloseKey(key);
    }
  } else {
    line += " " + std::to_string(RegDeleteKeyA(root, name));
  }
  RegCloseKey(root);
  return line;
}
#else
std::string RawWrite(uint32_t r) {
  sqlite3 *db = nullptr;
  std::string line = "raw " + std::to_string(r % 2) + ":";
  if (sqlite3_open_v2(plat::posix::RegistryPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return line + " no file";
  }
  sqlite3_busy_timeout(db, 10000);
  // The row is picked among those there are.
  const char *sql =
      r % 2 ? "UPDATE vals SET type = 4, data = ?1 WHERE id = (SELECT id FROM vals WHERE name = "
              "CAST('Creator' AS "
              "BLOB) ORDER BY id LIMIT 1 OFFSET ?2 % max(1, (SELECT count(*) FROM vals WHERE name = "
              "CAST('Creator' AS BLOB))))"
            : "DELETE FROM keys WHERE id = (SELECT id FROM keys AS k WHERE id != 1 AND NOT EXISTS (SELECT 1 "
              "FROM "
              "keys AS c WHERE c.parent = k.id) AND ?1 IS NOT NULL ORDER BY id LIMIT 1 OFFSET ?2 % max(1, "
              "(SELECT "
              "count(*) FROM keys AS k WHERE NOT EXISTS (SELECT 1 FROM keys AS c WHERE c.parent = k.id))))";
  sqlite3_stmt *stmt = nullptr;
  const uint32_t creator = 0x61616161u + r / 64 % kCreatorCount * 0x01010101u;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_blob(stmt, 1, &creator, sizeof creator, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 2, static_cast<int>(r / 2 % 64));
    const int rc = sqlite3_step(stmt);
    line += " " + std::to_string(rc) + " " + std::to_string(sqlite3_changes(db));
  }
  sqlite3_finalize(stmt);
  // The values of a key deleted go with it, as the registry deletes them.
  sqlite3_exec(db, "DELETE FROM vals WHERE key NOT IN (SELECT id FROM keys)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return line;
}
#endif

// The factory's files, beside the library as the processes see it, so that
// restores install what they would.
const char *const kFactoryFiles[] = {"kvla20.dll",  "kvlcn20.dll",  "pren20.dll",   "prncn30.dll",
                                     "wost20.dll",  "wstcn20.dll",  "gabi20.dll",   "gabcn30.dll",
                                     "tupcn20.dll", "Tupolarn.exe", "rimo20.dll",   "Sajoxer.exe",
                                     "hulcn20.dll", "qzt20.dll",    "SajoXerN.dll", "GlintSignal.dll"};
constexpr char kLibraryVariable[] = "VELKOR_SCAN_CACHE_LIBRARY";

// A directory of the factory's files: the library's file name as shown in it.
std::string FactoryLibrary() {
  namespace fs = std::filesystem;
  // Held by a function-local static below: made on the first call, shared by every later one and
  // removed when the program exits. The random part of the name keeps test programs running side
  // by side out of each other's directory.
  struct Directory {
    Directory()
        : path(fs::temp_directory_path() / ("velkor-scan-cache-" + std::to_string(std::random_device()()))) {
      fs::create_directories(path);
      // The files are created empty; only their names and presence are set up.
      for (const char *file : kFactoryFiles)
        std::fclose(std::fopen((path / file).string().c_str(), "wb"));
    }
    ~Directory() {
      // The overload taking an error code is used so that a failed removal does not throw out of
      // the destructor.
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
    const fs::path path;
  };
  static const Directory directory;
  std::string shown = (directory.path / "VELKOR.dll").string();
  // Gives the path Windows separators on every platform: "/tmp/d/VELKOR.dll" becomes
  // "\tmp\d\VELKOR.dll".
  for (char &c : shown)
    if (c == '/')
      c = '\\';
  return shown;
}

// A process serving calls: reads step numbers, answers each with its line.
// Ends at a negative number.
template <class Read, class Write>
int Serve(bool keep, const std::string &library, Read read, Write write) {
  // Both settings are made once, before the first call is served, so no answer of this process
  // comes from the other mode.
  catalogue::View::Enable(keep);
  faults::PlantModuleFileName(library.c_str());
  int32_t step = 0;
  while (read(&step) && step >= 0) {
    // A new generator seeded with the step number makes the call depend on that number alone. The
    // process that serves it and the calls it served before have no part in the choice, so the
    // fresh and the kept run ask for the same thing.
    const std::string line = Call(std::mt19937(static_cast<uint32_t>(step))());
    // An answer is framed as a four-byte length in the machine's own byte order, then the
    // characters without a terminator. Ask reads it in the same two parts.
    const uint32_t length = static_cast<uint32_t>(line.size());
    if (!write(&length, sizeof length) || !write(line.data(), length))
      return 1;
  }
  return 0;
}

#ifdef _WIN32
constexpr char kChildVariable[] = "VELKOR_SCAN_CACHE_CHILD";

// The handles of a process serving calls, given in its environment.
TEST(ScanCacheChild, Serves) {
  const char *given = std::getenv(kChildVariable);
  if (!given)
    GTEST_SKIP() << "runs in the processes of ScanCache.KeptScansAnswerAsFreshOnes";
  uintptr_t in = 0, out = 0;  // handles are pointer-sized, long is not on 64-bit Windows
  int keep = 0;
  ASSERT_EQ(3, std::sscanf(given, "%" SCNuPTR " %" SCNuPTR " %d", &in, &out, &keep));
  HANDLE input = reinterpret_cast<HANDLE>(in);
  HANDLE output = reinterpret_cast<HANDLE>(out);
  const char *library = std::getenv(kLibraryVariable);
  ASSERT_NE(nullptr, library);
  EXPECT_EQ(0, Serve(
                   keep != 0, library,
                   [&](int32_t *step) {
                     DWORD got = 0;
                     return ReadFile(input, step, sizeof *step, &got, nullptr) && got == sizeof *step;
                   },
                   [&](const void *data, uint32_t size) {
                     DWORD put = 0;
                     return size == 0 || (WriteFile(output, data, size, &put, nullptr) && put == size);
                   }));
}

class Server {
 public:
  explicit Server(bool keep) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr;
    CreatePipe(&childIn, &toChild_, &inherit, 0);
    CreatePipe(&fromChild_, &childOut, &inherit, 0);
    // The parent's own ends must not be inherited. A child holding copies of them would keep the
    // pipes open after the parent closed its ends.
    SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    const std::string given = std::to_string(reinterpret_cast<uintptr_t>(childIn)) + " " +
                              std::to_string(reinterpret_cast<uintptr_t>(childOut)) + " " +
                              (keep ? "1" : "0");
    // The child receives a copy of this process's environment at its start, so the variables are
    // set just before CreateProcessA and cleared right after it.
    SetEnvironmentVariableA(kChildVariable, given.c_str());
    SetEnvironmentVariableA(kLibraryVariable, FactoryLibrary().c_str());
    // Kept in a string of its own because CreateProcessA takes a writable command line. The filter
    // makes the new process run the serving test and nothing else.
    std::string command = std::string("\"") + program + "\" --gtest_filter=ScanCacheChild.Serves";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessA(program, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &started)) {
      CloseHandle(started.hThread);
      process_ = started.hProcess;
    }
    SetEnvironmentVariableA(kChildVariable, nullptr);
    SetEnvironmentVariableA(kLibraryVariable, nullptr);
    // The child has its own copies by now. Were these left open, a read in Ask would wait forever
    // on a child that had died, instead of failing.
    CloseHandle(childIn);
    CloseHandle(childOut);
  }
  ~Server() {
    // A negative step ends the loop in Serve. The process is then given up to a minute to finish,
    // so it is normally gone before the next run empties the registry.
    const int32_t end = -1;
    DWORD put = 0;
    WriteFile(toChild_, &end, sizeof end, &put, nullptr);
    CloseHandle(toChild_);
    CloseHandle(fromChild_);
    if (process_) {
      WaitForSingleObject(process_, 60000);
      CloseHandle(process_);
    }
  }
  std::string Ask(int32_t step) {
    DWORD done = 0;
    uint32_t length = 0;
    // A failure is returned as a line of its own, so a process that stopped answering shows up in
    // the comparison at that step.
    if (!WriteFile(toChild_, &step, sizeof step, &done, nullptr) ||
        !ReadFile(fromChild_, &length, sizeof length, &done, nullptr) || done != sizeof length)
      return "<no answer>";
    std::string line(length, '\0');
    // One read of a pipe may give less than was asked for, so the rest is read until the whole
    // length has arrived.
    for (uint32_t got = 0; got < length; got += done)
      if (!ReadFile(fromChild_, &line[got], length - got, &done, nullptr) || done == 0)
        return "<cut answer>";
    return line;
  }

 private:
  HANDLE toChild_ = nullptr, fromChild_ = nullptr, process_ = nullptr;
};
#else
class Server {
 public:
  explicit Server(bool keep) {
    int in[2], out[2];
    const std::string library = FactoryLibrary();
    if (pipe(in) != 0 || pipe(out) != 0)
      return;
    pid_ = testsupport::Spawn([&] {
      // Each side closes the two ends it does not use. A read sees the end of a pipe only when no
      // writing end is open, so without this a lost partner would leave the reader waiting.
      close(in[1]);
      close(out[0]);
      return Serve(
          keep, library, [&](int32_t *step) { return read(in[0], step, sizeof *step) == sizeof *step; },
          [&](const void *data, uint32_t size) {
            return write(out[1], data, size) == static_cast<ssize_t>(size);
          });
    });
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~Server() {
    const int32_t end = -1;
    if (write(toChild_, &end, sizeof end) != sizeof end)
      kill(pid_, SIGKILL);
    close(toChild_);
    close(fromChild_);
    if (pid_ > 0)
      testsupport::ExitCode(pid_);
  }
  std::string Ask(int32_t step) {
    uint32_t length = 0;
    if (write(toChild_, &step, sizeof step) != sizeof step ||
        read(fromChild_, &length, sizeof length) != sizeof length)
      return "<no answer>";
    std::string line(length, '\0');
    // A read may return part of the line; zero or less means that the pipe ended or failed before
    // the announced length arrived.
    for (uint32_t got = 0; got < length;) {
      const ssize_t n = read(fromChild_, &line[got], length - got);
      if (n <= 0)
        return "<cut answer>";
      got += static_cast<uint32_t>(n);
    }
    return line;
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
};
#endif

// Every line of one run of the sequence of seed on an empty hive: each
// step a call of one of the processes, or a raw write.
std::vector<std::string> RunSequence(uint32_t seed, bool keep) {
#ifdef _WIN32
  CleanElsewhere();
#endif
  testsupport::CleanRegistry();
  std::vector<std::string> lines;
  {
    std::vector<std::unique_ptr<Server>> servers;
    for (int i = 0; i < kProcesses; ++i)
      servers.push_back(std::make_unique<Server>(keep));
    std::mt19937 actors(seed);
    for (int32_t step = 0; step < kSteps; ++step) {
      const uint32_t actor = actors() % (kProcesses + 1);
      const int32_t call = static_cast<int32_t>(seed * 1000 + static_cast<uint32_t>(step));
      lines.push_back(actor == kProcesses ? RawWrite(std::mt19937(static_cast<uint32_t>(call))())
                                          : std::to_string(actor) + " " + servers[actor]->Ask(call));
    }
  }
#ifdef _WIN32
  CleanElsewhere();
#endif
  return lines;
}

class ScanCache : public testsupport::RegistryTest {};

TEST_F(ScanCache, KeptScansAnswerAsFreshOnes) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const std::vector<std::string> fresh = RunSequence(seed, false);
    const std::vector<std::string> kept = RunSequence(seed, true);
    ASSERT_EQ(fresh.size(), kept.size());
    // Stops at the first difference, because later lines start from registries that may already
    // have parted.
    for (size_t i = 0; i < fresh.size(); ++i)
      ASSERT_EQ(fresh[i], kept[i]) << "seed " << seed << ", step " << i;
  }
}

// The paths a fresh walk gives of the keys the view holds, which no
// planned fault meets.
std::vector<std::string> WalkedPaths() {
  const plat::Aside aside;
  std::vector<std::string> paths;
  store::ForEachKeyPath(store::kNameBufferSize, [&](const char *path, int32_t length) {
    for (const char *prefix : {"Component", "Application", "UiModule", "Zentrel Manager\\InstallConduit"})
      if (text::HasPrefixNoCase(path, prefix)) {
        paths.emplace_back(path, static_cast<size_t>(length));
        break;
      }
    return true;
  });
  return paths;
}

std::vector<std::string> ViewPaths() {
  std::vector<std::string> paths;
  // Without a current view the list stays empty, which differs from the walk as soon as the tree
  // holds a matching key.
  if (catalogue::View *view = catalogue::View::Current())
    for (const catalogue::View::Key &key : view->keys)
      paths.push_back(key.path);
  return paths;
}

// Whether each conduit or UI module key of the view holds the identifier
// the view gives for it.
bool ViewIdsRead() {
  catalogue::View *view = catalogue::View::Current();
  if (!view)
    return true;
  for (size_t i = 0; i < view->keys.size(); ++i) {
    const char *path = view->keys[i].path.c_str();
    if (text::HasPrefixNoCase(path, "Zentrel Manager"))
      continue;
    uint32_t viewed = 0, stored = 0;
    const int32_t rc = view->ReadId(i, "Creator", &viewed);
    if (rc != store::ReadDword(path, "Creator", &stored, 0) || viewed != stored)
      return false;
  }
  return true;
}

// A record install, whose creator is written after its other values.
void InstallRecord(const char *creator, int32_t kind) {
  testsupport::RecordImage image(creator, kind, 3);
  image.Text(&ConduitInfoRecord::conduitOffset, "c.dll").Text(&ConduitInfoRecord::nameOffset, "n");
  void *block = image.Block();
  conduits::AddConduitKey(*conduits::table, static_cast<plat::MemHandle>(block));
  testsupport::CallerFree(block);
}

// Inside one unit, the view's keys after each install and removal are
// those of a fresh walk, in its order, among keys whose names sort
// otherwise in upper and lower case, with the identifiers they hold,
// after removals that fail, walks that fail part-way and writes past the
// catalogues.
TEST_F(ScanCache, AUnitsOwnInstallsAndRemovalsKeepItsViewAsAWalkWouldGiveIt) {
  for (const char *other :
       {"_a", "Zz", "b[c", "UiModule_1", "Component5\\Application1", "Ab", "Group3", "ui", "\xC4x"})
    ASSERT_EQ(store::STORE_OK, store::WriteString(other, "Title", "t"));
  std::mt19937 random(7);
  int failures = 0;
  int inPlace = 0;  // steps whose view was not walked again
  base::InUnit(base::kWrite, [&] {
    for (int step = 0; step < 100 && failures == 0; ++step) {
      char creator[5];
      std::snprintf(creator, sizeof creator, "c%03u", static_cast<unsigned>(random() % 12));
      uint32_t id = 0;
      base::TextToCreatorId(creator, &id);
      const std::string digit = std::to_string(random() % 4);
      switch (random() % 9) {
        case 8:
          // A write past the catalogues: a key made, a key deleted, a value.
          if (random() % 3 == 0)
            store::DeleteKeyOrValue(("Group" + digit).c_str(), nullptr);
          else
            store::WriteString(("Group" + digit + (random() % 2 ? "\\Sub" : "")).c_str(), "Title", "t");
          break;
        case 7: {
          // A removal whose deletion fails at its first value or key.
          faults::FailNth(random() % 2 ? faults::Op::KeyDeleteValue : faults::Op::KeyDeleteSubkey, 1);
          if (random() % 2)
            conduits::RemoveCreator(*conduits::table, id);
          else
            uimodules::RemoveCreator(*uimodules::table, creator);
          break;
        }
        case 6:
          // A walk that fails part-way: a write past the catalogues makes
          // the next scan walk, and the walk meets the fault.
          store::WriteString(("Group" + digit).c_str(), "Title", "t");
          faults::FailNth(faults::Op::KeyEnumSubkey, static_cast<int>(1 + random() % 3));
          conduits::table->Rescan();
          break;
        case 5:
          InstallRecord(creator, static_cast<int32_t>(random() % 2));
          break;
        case 4:
          // A key of one catalogue below a key of another.
          store::WriteDword(("UiModule" + digit + "\\Component9").c_str(), "Creator", id);
          store::WriteDword(("Component" + digit + "\\UiModule9").c_str(), "Creator", id + 1);
          break;
        case 0:
          conduits::AddCreatorKey(*conduits::table, creator, static_cast<int32_t>(random() % 2));
          break;
        case 1:
          conduits::RemoveCreator(*conduits::table, id);
          break;
        case 2:
          uimodules::InstallCreator(*uimodules::table, creator);
          break;
        default:
          uimodules::RemoveCreator(*uimodules::table, creator);
          break;
      }
      const std::vector<std::string> walked = WalkedPaths();
      const int before = faults::Calls(faults::Op::KeyEnumSubkey);
      const std::vector<std::string> viewed = ViewPaths();
      inPlace += faults::Calls(faults::Op::KeyEnumSubkey) == before;
      EXPECT_EQ(walked, viewed) << "step " << step;
      EXPECT_TRUE(ViewIdsRead()) << "step " << step;
      failures += walked != viewed || !ViewIdsRead();
    }
    return 0;
  });
  faults::Reset();
  // Most steps are kept in place; some meet a name of uncertain order.
  EXPECT_GT(inPlace, 20);
}

}  // namespace
