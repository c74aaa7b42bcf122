// The factory restore, end to end through its export and its report: which
// factory files lie beside the library decide what is installed; a repair
// adds only what is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "defaults/restore.h"
#include "frame/client.h"
#include "include/velkor.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "store/store.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>

#include "support/child_process.h"
#endif

namespace {

namespace fs = std::filesystem;
using testsupport::StoredText;

// The complete factory set. The tests expect it to yield seven conduits, four UI modules, three
// notifiers and the backup conduit, so adding or dropping a name here changes the counts they
// check.
const std::vector<std::string> kAllFiles = {"kvla20.dll",  "kvlcn20.dll",  "pren20.dll",   "prncn30.dll",
                                            "wost20.dll",  "wstcn20.dll",  "gabi20.dll",   "gabcn30.dll",
                                            "tupcn20.dll", "Tupolarn.exe", "rimo20.dll",   "Sajoxer.exe",
                                            "hulcn20.dll", "qzt20.dll",    "SajoXerN.dll", "GlintSignal.dll"};

// A path as the library sees it: a backslash between names.
std::string ShownPath(const fs::path &path) {
  // On a system whose separator is a slash the text must be rewritten, because the expected values
  // are compared character by character with what the library stored.
  std::string text = path.string();
  for (char &c : text)
    if (c == '/')
      c = '\\';
  return text;
}

// A directory of empty factory files, with the library's file name planted
// inside it.
class FactoryDirectory {
 public:
  // Each file is created with no content at all; being there under the right name is what these
  // tests rely on.
  explicit FactoryDirectory(const std::vector<std::string> &files, const std::string &name = "factory") {
    // Tests run side by side in processes of their own: a name of each.
    static const unsigned run = std::random_device()();
    // Shared by every instance in the process, so two directories of one test differ even under
    // the same name: with run 812 the first ends in "-812-1" and the second in "-812-2".
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("velkor-" + name + "-" + std::to_string(run) + "-" + std::to_string(++counter));
    // A leftover directory of the same name could still hold files, and a file meant to be absent
    // would then be found.
    fs::remove_all(path_);
    fs::create_directories(path_);
    for (const std::string &file : files)
      std::fclose(std::fopen((path_ / file).string().c_str(), "wb"));
  }
  // The directory lasts as long as the object, so keep the object in scope until the last restore
  // that looks there. The error_code overload keeps a failed removal from throwing out of a
  // destructor.
  ~FactoryDirectory() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // VELKOR.dll itself is not created; just its name is planted, so that the library takes this
  // directory for its own.
  void PlantLibrary() const { faults::PlantModuleFileName((ShownPath(path_) + "\\VELKOR.dll").c_str()); }
  std::string Shown() const { return ShownPath(path_); }
  const fs::path &Path() const { return path_; }

 private:
  fs::path path_;
};

// The order is kept and the match is exact, including case; a name that is not in the list gives
// back a full copy.
std::vector<std::string> Without(const std::vector<std::string> &files, const std::string &missing) {
  std::vector<std::string> kept;
  for (const std::string &file : files)
    if (file != missing)
      kept.push_back(file);
  return kept;
}

std::string CreatorText(const char *creator, const char *valueName) {
  char buffer[300] = {};
  int32_t size = sizeof buffer;
  if (VkGetCreatorValueString(creator, valueName, buffer, &size, "<none>") != 0)
    return "<none>";
  return buffer;
}

// 0xDEAD marks an absent value, which leaves zero free as a real result: the "0" expected for
// rimo's Integrate means that a zero was written, not that nothing was.
std::string CreatorNumber(const char *creator, const char *valueName) {
  uint32_t value = 0;
  const int32_t rc = VkGetCreatorValueDword(creator, valueName, &value, 0xDEAD);
  if (rc != 0 || value == 0xDEAD)
    return "<none>";
  return std::to_string(value);
}

// The counterpart of CreatorText for the UI table, which is read through its own export and holds
// its own values for a creator such as kvla.
std::string UiText(const char *creator, const char *valueName) {
  char buffer[300] = {};
  int32_t size = sizeof buffer;
  if (UiGetCreatorString(creator, valueName, buffer, &size, "<none>") != 0)
    return "<none>";
  return buffer;
}

// The result code is ignored: the variable starts at 0xDEAD and the same number is passed as the
// default, so no expected value may be 57005.
uint32_t StoredNumber(const char *section, const char *valueName) {
  uint32_t value = 0xDEAD;
  store::ReadDword(section, valueName, &value, 0xDEAD);
  return value;
}

// The buffer is larger than the 300 used elsewhere because one test stores a path of 305
// characters. It starts zeroed, so a call that writes nothing yields an empty text.
std::string ManagerPath() {
  char buffer[600] = {};
  int32_t size = sizeof buffer;
  VkGetZentrelExecPath(buffer, &size);
  return buffer;
}

std::string CorePath() {
  char buffer[600] = {};
  int32_t size = sizeof buffer;
  VkGetCorePath(buffer, &size);
  return buffer;
}

// The expected core path: the tests compare CorePath with this after a full restore, and after a
// repair whose stored core path names a missing directory.
std::string CurrentDirectory() {
  char buffer[300] = {};
  plat::CurrentDirectory(buffer, sizeof buffer);
  return buffer;
}

// The creators of the conduit table, and of the UI table.
std::set<std::string> Conduits() {
  // The count goes in as the room in the list and comes back as the number of entries. A failed
  // call gives an empty set, and a set makes the comparisons independent of table order.
  CreatorListRecord list[100];
  int32_t count = 100;
  std::set<std::string> creators;
  if (VkGetCreatorIDList(list, &count) == 0)
    for (int32_t i = 0; i < count; ++i)
      creators.insert(list[i].creatorText);
  return creators;
}

// Kept apart from Conduits because the same creator can be in one table and not in the other, as
// kvla is when just one of its two files is missing.
std::set<std::string> UiModules() {
  CreatorListRecord list[100];
  int32_t count = 100;
  std::set<std::string> creators;
  if (UiGetCreatorIDList(list, &count) == 0)
    for (int32_t i = 0; i < count; ++i)
      creators.insert(list[i].creatorText);
  return creators;
}

// The count starts at zero, so nothing is read if the call leaves it alone; an index that cannot
// be read is left out of the set.
std::set<std::string> Notifiers() {
  std::set<std::string> modules;
  int32_t count = 0;
  NmGetCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    char buffer[300] = {};
    int32_t size = sizeof buffer;
    if (NmGetByIndex(i, buffer, &size) == 0)
      modules.insert(buffer);
  }
  return modules;
}

// Every value the restore manages, as one text per value: what a second run
// must leave as it was.
std::map<std::string, std::string> Snapshot() {
  // Walks each key path and its values by index and files them under "path|name", for example
  // "Preferences|Private" with "1". Comparing two maps therefore shows added, removed and changed
  // values alike.
  std::map<std::string, std::string> values;
  store::ForEachKeyPath(store::kNameBufferSize, [&](const char *path, int32_t) {
    int32_t count = 0;
    store::CountValues(path, &count);
    for (int32_t i = 0; i < count; ++i) {
      char name[300] = {};
      int32_t size = sizeof name;
      if (store::ValueNameByIndex(path, i, name, &size) != store::STORE_OK)
        continue;
      const std::string text = StoredText(path, name);
      // StoredText answers "<not a text>" for a number, which is then read again as one and kept
      // in decimal: a dismiss time of 60 becomes "60".
      values[std::string(path) + "|" + name] =
          text != "<not a text>" ? text : std::to_string(StoredNumber(path, name));
    }
    return true;
  });
  return values;
}

// A clean report gives an empty text. Each failure reads like "UiInstallCreator(kvla)=-1006 ", and
// the space after it is part of the text, which is why the expected strings end in one.
std::string ReportText(const defaults::RestoreReport &report) {
  std::string text;
  for (int32_t i = 0; i < report.count; ++i)
    text += std::string(report.failures[i].call) + "(" + report.failures[i].subject +
            ")=" + std::to_string(report.failures[i].result) + " ";
  if (report.dropped)
    text += "+" + std::to_string(report.dropped);
  if (report.filesUnknown)
    text += "files unknown";
  return text;
}

// The mode number, taken alike by the export, defaults::Restore and client::Restore.
constexpr int32_t kFull = 1;
constexpr int32_t kRepair = 0;

class Restore : public testsupport::RegistryTest {
 protected:
  // A planted module file name or a pending failure is state outside the test object and would
  // otherwise reach the next test in the same process.
  void TearDown() override { faults::Reset(); }

  // The restore as the tool runs it; the report must be clean.
  static void Run(int32_t mode) {
    defaults::RestoreReport report;
    // The qualifier is needed: inside this class the bare name Restore means the fixture itself.
    defaults::Restore(mode, &report);
    EXPECT_TRUE(report.Clean()) << ReportText(report);
  }
};

// Goes through the export first, then checks the paths, the tables, each value and the
// preferences, and at last that further runs leave all of it alone.
TEST_F(Restore, FullWithEveryFactoryFile) {
  FactoryDirectory directory(kAllFiles);
  directory.PlantLibrary();
  EXPECT_EQ(0, VkRestoreZentrelSettings(kFull));

  EXPECT_EQ(directory.Shown() + "\\Zentrel.exe", ManagerPath());
  EXPECT_EQ(CurrentDirectory(), CorePath());
  EXPECT_EQ((std::set<std::string>{"kvla", "pren", "wost", "gabi", "tupo", "rimo", "Sajo"}), Conduits());
  // Components carry type 0 and applications type 1; the two lists together are the seven conduits
  // above.
  for (const char *component : {"kvla", "pren", "wost", "gabi"})
    EXPECT_EQ(0, VkGetCreatorType(component)) << component;
  for (const char *application : {"tupo", "rimo", "Sajo"})
    EXPECT_EQ(1, VkGetCreatorType(application)) << application;
  EXPECT_EQ((std::set<std::string>{"kvla", "pren", "wost", "gabi"}), UiModules());
  EXPECT_EQ((std::set<std::string>{"qzt20.dll", "SajoXerN.dll", "GlintSignal.dll"}), Notifiers());
  char backup[64] = {};
  int32_t size = sizeof backup;
  EXPECT_EQ(0, VkGetBackupConduit(backup, &size));
  EXPECT_STREQ("hulcn20.dll", backup);

  // Each row's values; "-" is a value that is not written.
  const std::string user = "/u \"%USERNAME%\"";
  // Counts 2 for /u, 1 for the space, 10 for %USERNAME% and 2 for the quotes. It shows that the
  // escapes came out right and that the variable is expected unexpanded.
  EXPECT_EQ(15u, user.size());
  const struct {
    const char *creator;
    // The nine entries follow the order of names[] below, so a new column must go into both at the
    // same place and into the loop bound.
    std::vector<std::string>
        values;  // Priority Directory Remote0 Name File0 Conduit Module Arguments Integrate
  } rows[] = {
      {"kvla", {"2", "kvlastor", "KvlastorDB", "-", "kvlastor.dat", "kvlcn20.dll", "kvla20.dll", "-", "-"}},
      {"pren", {"2", "prenlog", "PrenlogDB", "-", "prenlog.dat", "prncn30.dll", "pren20.dll", "-", "-"}},
      {"wost", {"2", "wost", "WostDB", "-", "wost.dat", "wstcn20.dll", "wost20.dll", "-", "-"}},
      {"gabi", {"2", "gabinot", "GabiDB", "-", "gabinot.dat", "gabcn30.dll", "gabi20.dll", "-", "-"}},
      {"tupo",
       {"2", "tupovar", "TupovarDB", "Tupovar", "tupovar.db", "tupcn20.dll", "Tupolarn.exe", user, "1"}},
      {"rimo", {"1", "Rimo", "RimoDB", "Rimo", "Rimo.dat", "rimo20.dll", "-", user, "0"}},
      {"Sajo", {"2", "-", "-", "Sajolin", "-", "-", "Sajoxer.exe", user, "1"}},
  };
  const char *names[] = {"Priority", "Directory", "Remote0",   "Name",     "File0",
                         "Conduit",  "Module",    "Arguments", "Integrate"};
  for (const auto &row : rows) {
    for (size_t i = 0; i < 9; ++i) {
      // Priority, at index 0, and Integrate, at index 8, are stored as numbers; the other seven
      // are texts and need the other reader.
      const bool number = i == 0 || i == 8;
      std::string stored = number ? CreatorNumber(row.creator, names[i]) : CreatorText(row.creator, names[i]);
      EXPECT_EQ(row.values[i] == "-" ? "<none>" : row.values[i], stored) << row.creator << " " << names[i];
    }
  }
  EXPECT_EQ("kvlastor", UiText("kvla", "Directory"));
  EXPECT_EQ("kvlastor.dat", UiText("kvla", "File0"));
  EXPECT_EQ("kvla20.dll", UiText("kvla", "Module"));
  EXPECT_EQ("gabinot.dat", UiText("gabi", "File0"));

  EXPECT_EQ(60u, StoredNumber("Zentrel Manager", "DefaultDismissTime"));
  EXPECT_EQ(1u, StoredNumber("Preferences", "Private"));
  const std::string word = "word.document.6\\protocol\\StdFileEditing\\server";
  const std::string sheet = "Excel.Sheet.5\\protocol\\StdFileEditing\\server";
  EXPECT_EQ(word, StoredText("Gabi Pin", "drag0"));
  EXPECT_EQ(word, StoredText("WoSt", "drag0"));
  EXPECT_EQ(sheet, StoredText("WoSt", "drag1"));
  EXPECT_EQ(word, StoredText("Prenlog Roll", "drag0"));
  EXPECT_EQ(sheet, StoredText("Prenlog Roll", "drag1"));
  EXPECT_EQ("-9,0,0,0,400,0,0,0,0,1,2,1,34,\"Small Fonts\"", StoredText("KvlaStor", "EventFont"));
  // No orviktut.exe lies in the directory, nor Zentrel.exe: both paths are built from the
  // library's directory without the files having to be there.
  EXPECT_EQ(directory.Shown() + "\\orviktut.exe", StoredText("Core", "TutorialPath"));

  // A second run in the same mode changes nothing, and reports nothing.
  const auto before = Snapshot();
  // The repair follows the full run on the same registry, so it must also accept each value that
  // the full run wrote as present.
  Run(kFull);
  EXPECT_EQ(before, Snapshot());
  Run(kRepair);
  EXPECT_EQ(before, Snapshot());
}

TEST_F(Restore, EachConditionalFileDecidesItsPart) {
  // Each row takes away one file and names all that goes with it. Without kvla20.dll the conduit
  // kvla stays but loses Module, and its UI module is gone; without kvlcn20.dll the conduit goes
  // and the UI module stays.
  const struct {
    const char *missing;
    const char *conduitGone;  // not installed, or removed when it was
    const char *uiGone;
    std::vector<std::pair<const char *, const char *>> valuesGone;  // creator, value name
    const char *notifierGone;
    bool backupGone;
  } cases[] = {
      {"kvla20.dll", nullptr, "kvla", {{"kvla", "Module"}}, nullptr, false},
      {"kvlcn20.dll", "kvla", nullptr, {}, nullptr, false},
      {"Tupolarn.exe",
       nullptr,
       nullptr,
       {{"tupo", "Module"}, {"tupo", "Arguments"}, {"tupo", "Integrate"}},
       nullptr,
       false},
      {"tupcn20.dll", "tupo", nullptr, {}, nullptr, false},
      {"rimo20.dll", "rimo", nullptr, {}, nullptr, false},
      {"Sajoxer.exe", "Sajo", nullptr, {}, nullptr, false},
      {"hulcn20.dll", nullptr, nullptr, {}, nullptr, true},
      {"qzt20.dll", nullptr, nullptr, {}, "qzt20.dll", false},
      {"GlintSignal.dll", nullptr, nullptr, {}, "GlintSignal.dll", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.missing);
    // Rows share one registry, and what an earlier row installed would hide that this row's file
    // is missing.
    testsupport::CleanRegistry();
    FactoryDirectory directory(Without(kAllFiles, c.missing));
    directory.PlantLibrary();
    // What an absent file removes is there before the restore: conduits
    // tupo and rimo, the notifiers. Any other row is only not installed.
    const bool removed =
        c.conduitGone && (std::string(c.conduitGone) == "tupo" || std::string(c.conduitGone) == "rimo");
    if (removed) {
      ASSERT_EQ(0, VkInstallCreator(c.conduitGone, 1));
    }
    if (c.notifierGone) {
      ASSERT_EQ(0, NmRegister(c.notifierGone));
    }
    Run(kFull);
    const std::set<std::string> conduits = Conduits();
    // The size check complements the membership check below: 6 with the named conduit absent means
    // that the other six are all there.
    EXPECT_EQ(c.conduitGone ? 6u : 7u, conduits.size());
    if (c.conduitGone) {
      EXPECT_EQ(0u, conduits.count(c.conduitGone));
    }
    const std::set<std::string> modules = UiModules();
    EXPECT_EQ(c.uiGone ? 3u : 4u, modules.size());
    if (c.uiGone) {
      EXPECT_EQ(0u, modules.count(c.uiGone));
    }
    // Both readers are tried because the row does not say which kind a value is: Module and
    // Arguments are texts, Integrate is a number.
    for (const auto &[creator, value] : c.valuesGone) {
      EXPECT_EQ("<none>", CreatorText(creator, value)) << creator << " " << value;
      EXPECT_EQ("<none>", CreatorNumber(creator, value)) << creator << " " << value;
    }
    const std::set<std::string> notifiers = Notifiers();
    EXPECT_EQ(c.notifierGone ? 2u : 3u, notifiers.size());
    if (c.notifierGone) {
      EXPECT_EQ(0u, notifiers.count(c.notifierGone));
    }
    char backup[64] = {};
    int32_t size = sizeof backup;
    VkGetBackupConduit(backup, &size);
    // The call's result is not checked, since there may be no backup to return; the zeroed buffer
    // then compares as an empty text.
    EXPECT_EQ(c.backupGone ? "" : "hulcn20.dll", std::string(backup));
  }
}

// Sets up a half-filled registry with values that differ from the factory's, so that a value kept
// and a value restored can be told apart.
TEST_F(Restore, RepairAddsOnlyWhatIsMissing) {
  FactoryDirectory directory(kAllFiles);
  directory.PlantLibrary();
  // Installed with a priority and nothing else. The repair judges a conduit as a whole, so the
  // missing Directory stays missing.
  ASSERT_EQ(0, VkInstallCreator("kvla", 0));
  ASSERT_EQ(0, VkSetCreatorPriority("kvla", 5));
  ASSERT_EQ(0, UiInstallCreator("wost"));
  ASSERT_EQ(0, UiSetCreatorFile("wost", "mine.dat"));
  ASSERT_EQ(0, VkSetBackupConduit("own.dll"));
  // Other.exe does not exist, but its directory does and holds the factory files, so the search
  // beside it still finds them all.
  ASSERT_EQ(0, VkSetZentrelExecPath((directory.Shown() + "\\Other.exe").c_str()));
  // A core path that names a directory that is gone.
  ASSERT_EQ(0, VkSetCorePath((directory.Shown() + "\\gone").c_str()));
  // The preferences with each sentinel.
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Zentrel Manager", "DefaultDismissTime", 30));
  // All bits set is -1 when read as signed and counts as not set, unlike the 30 above, which is a
  // real choice and stays.
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Preferences", "Private", 0xFFFFFFFFu));
  // An empty text counts as missing and is replaced by the factory's, while "own" in the next
  // value is kept.
  ASSERT_EQ(store::STORE_OK, store::WriteString("WoSt", "drag0", ""));
  ASSERT_EQ(store::STORE_OK, store::WriteString("WoSt", "drag1", "own"));
  ASSERT_EQ(store::STORE_OK, store::WriteString("KvlaStor", "EventFont", std::string(550, 'f').c_str()));

  Run(kRepair);
  EXPECT_EQ("5", CreatorNumber("kvla", "Priority"));
  EXPECT_EQ("<none>", CreatorText("kvla", "Directory"));  // an installed conduit keeps its values
  EXPECT_EQ("2", CreatorNumber("pren", "Priority"));      // a missing one comes with the factory's
  EXPECT_EQ("mine.dat", UiText("wost", "File0"));
  EXPECT_EQ("<none>", UiText("wost", "Module"));
  // The conduit kvla was there but its UI module was not: the two tables are repaired
  // independently.
  EXPECT_EQ("kvla20.dll", UiText("kvla", "Module"));
  char backup[64] = {};
  int32_t size = sizeof backup;
  EXPECT_EQ(0, VkGetBackupConduit(backup, &size));
  EXPECT_STREQ("own.dll", backup);
  EXPECT_EQ(directory.Shown() + "\\Other.exe", ManagerPath());
  EXPECT_EQ(CurrentDirectory(), CorePath());
  EXPECT_EQ(30u, StoredNumber("Zentrel Manager", "DefaultDismissTime"));
  EXPECT_EQ(1u, StoredNumber("Preferences", "Private"));
  EXPECT_EQ("word.document.6\\protocol\\StdFileEditing\\server", StoredText("WoSt", "drag0"));
  EXPECT_EQ("own", StoredText("WoSt", "drag1"));
  EXPECT_EQ(std::string(550, 'f'), StoredText("KvlaStor", "EventFont"));  // too long to read, still there
  EXPECT_EQ(directory.Shown() + "\\orviktut.exe", StoredText("Core", "TutorialPath"));

  // The other sentinels: missing, and -2.
  testsupport::CleanRegistry();
  directory.PlantLibrary();
  // As a signed number this is -2, the second value that stands for no setting, so the factory's
  // 60 takes its place.
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Zentrel Manager", "DefaultDismissTime", 0xFFFFFFFEu));
  Run(kRepair);
  EXPECT_EQ(60u, StoredNumber("Zentrel Manager", "DefaultDismissTime"));
  EXPECT_EQ(1u, StoredNumber("Preferences", "Private"));
  EXPECT_EQ(directory.Shown() + "\\Zentrel.exe", ManagerPath());  // an empty path is set
  EXPECT_EQ(7u, Conduits().size());
}

// The library's directory holds every factory file and the stored manager's directory holds none.
// The expected empty tables show that the second one decides, and that a repair also removes
// entries whose file is absent.
TEST_F(Restore, RepairLooksBesideTheStoredSyncManager) {
  FactoryDirectory library(kAllFiles, "library");
  library.PlantLibrary();
  FactoryDirectory elsewhere({}, "elsewhere");
  ASSERT_EQ(0, VkSetZentrelExecPath((elsewhere.Shown() + "\\Zentrel.exe").c_str()));
  ASSERT_EQ(0, VkInstallCreator("rimo", 1));
  ASSERT_EQ(0, VkInstallCreator("tupo", 1));
  for (const char *notifier : {"qzt20.dll", "SajoXerN.dll", "GlintSignal.dll"})
    ASSERT_EQ(0, NmRegister(notifier));
  Run(kRepair);
  EXPECT_TRUE(Conduits().empty());
  EXPECT_TRUE(UiModules().empty());
  EXPECT_TRUE(Notifiers().empty());
  EXPECT_EQ(60u, StoredNumber("Zentrel Manager", "DefaultDismissTime"));
  // The tutorial path follows the library's directory even when the files are looked for
  // elsewhere.
  EXPECT_EQ(library.Shown() + "\\orviktut.exe", StoredText("Core", "TutorialPath"));
}

TEST_F(Restore, ALongSyncManagerPathStillFindsItsFiles) {
  FactoryDirectory directory(kAllFiles);
  directory.PlantLibrary();
  // A path of more than 256 characters, beside which the files lie.
  const std::string path =
      directory.Shown() + "\\" + std::string(300 - directory.Shown().size(), 'Z') + ".exe";
  ASSERT_EQ(0, VkSetZentrelExecPath(path.c_str()));
  ASSERT_GT(path.size(), 256u);
  // Registered beforehand so that a path cut short would show: the file would not be found and the
  // notifier would be taken away.
  ASSERT_EQ(0, NmRegister("qzt20.dll"));
  Run(kRepair);
  EXPECT_EQ(7u, Conduits().size());
  EXPECT_EQ(3u, Notifiers().size());
  EXPECT_EQ(path, ManagerPath());
}

TEST_F(Restore, AnUnreadableSyncManagerPathTouchesNoApplication) {
  FactoryDirectory directory(kAllFiles);
  directory.PlantLibrary();
  // A number where the path should be makes the read fail, which is different from an empty path:
  // an empty one is simply set.
  ASSERT_EQ(store::STORE_OK, store::WriteDword("Core", "ZentrelPath", 7));  // no text
  ASSERT_EQ(0, VkInstallCreator("rimo", 1));
  ASSERT_EQ(0, NmRegister("qzt20.dll"));
  for (int32_t mode : {kRepair, kFull}) {
    defaults::RestoreReport report;
    defaults::Restore(mode, &report);
    // With the files unknown nothing may be installed and nothing removed, so rimo and the
    // notifier outlast both modes, while the preferences, which need no file, are still written.
    EXPECT_TRUE(report.filesUnknown) << mode;
    EXPECT_EQ((std::set<std::string>{"rimo"}), Conduits()) << mode;
    EXPECT_TRUE(UiModules().empty()) << mode;
    EXPECT_EQ((std::set<std::string>{"qzt20.dll"}), Notifiers()) << mode;
    EXPECT_EQ(60u, StoredNumber("Zentrel Manager", "DefaultDismissTime")) << mode;
  }
}

// The library's own directory unknown: the stored sync manager path may be
// stale, so neither path is written and no application or notifier is
// touched; the report says the library's file name was not found.
TEST_F(Restore, AnUnknownLibraryDirectoryWritesNoPathAndTouchesNoApplication) {
  // Empty on purpose: if the restore looked here, it would take rimo20.dll and qzt20.dll for
  // absent and remove both entries.
  FactoryDirectory stale({});
  for (int32_t mode : {kRepair, kFull}) {
    testsupport::CleanRegistry();
    faults::PlantModuleFileName("");
    const std::string manager = stale.Shown() + "\\Zentrel.exe";
    ASSERT_EQ(0, VkSetZentrelExecPath(manager.c_str()));
    ASSERT_EQ(0, VkInstallCreator("rimo", 1));
    ASSERT_EQ(0, NmRegister("qzt20.dll"));
    defaults::RestoreReport report;
    defaults::Restore(mode, &report);
    // The whole text is compared, so this must be the one failure. The filesUnknown flag stays
    // false, as it belongs to an unreadable manager path.
    EXPECT_EQ("ModuleFileName(library)=-1003 ", ReportText(report)) << mode;
    EXPECT_FALSE(report.filesUnknown) << mode;
    EXPECT_EQ(manager, ManagerPath()) << mode;
    EXPECT_EQ("<missing>", StoredText("Core", "TutorialPath")) << mode;
    EXPECT_EQ((std::set<std::string>{"rimo"}), Conduits()) << mode;
    EXPECT_EQ((std::set<std::string>{"qzt20.dll"}), Notifiers()) << mode;
    EXPECT_EQ(60u, StoredNumber("Zentrel Manager", "DefaultDismissTime")) << mode;
  }
}

#ifndef _WIN32
// Loaded through a relative path, the library still knows its own
// directory, not the program's: a full restore puts the sync manager beside
// the library.
TEST_F(Restore, ALibraryLoadedByARelativePathKnowsItsOwnDirectory) {
  const fs::path library = fs::canonical(VELKOR_LIBRARY_FILE);
  // A child process, because the test changes the working directory and loads a second copy of the
  // library. Each exit code from 2 to 6 names the step that failed, and 0 is success.
  const pid_t child = testsupport::Spawn([&] {
    if (chdir(library.parent_path().c_str()) != 0)
      return 2;
    // The leading "./" makes dlopen take the name as a path relative to the current directory
    // instead of searching the system's library directories.
    void *handle = dlopen(("./" + library.filename().string()).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      return 3;
    auto restore = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(handle, "VkRestoreZentrelSettings"));
    auto get = reinterpret_cast<int32_t (*)(char *, int32_t *)>(dlsym(handle, "VkGetZentrelExecPath"));
    if (!restore || !get || restore(kFull) != 0)
      return 4;
    char path[1024];
    int32_t size = sizeof path;
    if (get(path, &size) != 0)
      return 5;
    return path == ShownPath(library.parent_path()) + "\\Zentrel.exe" ? 0 : 6;
  });
  EXPECT_EQ(0, testsupport::ExitCode(child));
}
#endif

TEST_F(Restore, ABareSyncManagerNameLooksInTheCurrentDirectory) {
  FactoryDirectory directory(kAllFiles);
  directory.PlantLibrary();
  const fs::path before = fs::current_path();
  fs::current_path(directory.Path());
  ASSERT_EQ(0, VkSetZentrelExecPath("Zentrel.exe"));
  Run(kRepair);
  // Back before the checks, and before the directory object is destroyed, so that the process does
  // not stand in a directory being removed.
  fs::current_path(before);
  EXPECT_EQ(7u, Conduits().size());
  EXPECT_EQ(4u, UiModules().size());
  EXPECT_EQ(3u, Notifiers().size());
}

TEST_F(Restore, AFailedWriteIsReportedAndTheRestGoesOn) {
  FactoryDirectory directory(kAllFiles);
  directory.PlantLibrary();
  // The writes: the two paths, then UI module kvla's directory, file and
  // module, and its creator last.
  const struct {
    // Counts registry writes from 1: 1 and 2 are the paths, 3 is kvla's directory, 4 its file, 5
    // its module and 6 its creator. A write added earlier in the restore shifts these numbers.
    int nth;
    const char *report;
    std::set<std::string> uiModules;
    const char *directory;
    const char *file;
  } cases[] = {
      {3, "UiSetCreatorDirectory(kvla)=-1006 ", {"kvla", "pren", "wost", "gabi"}, "<none>", "kvlastor.dat"},
      // Without its creator the key is no UI module, and is taken away.
      {6, "UiInstallCreator(kvla)=-1006 ", {"pren", "wost", "gabi"}, "<none>", "<none>"},
  };
  for (const auto &c : cases) {
    testsupport::CleanRegistry();
    directory.PlantLibrary();
    // Armed after the cleaning and planting, so that the count starts with the restore's own first
    // write.
    faults::FailNth(faults::Op::KeySetValue, c.nth);
    defaults::RestoreReport report;
    defaults::Restore(kFull, &report);
    // Lifted before the checks, which read the registry themselves.
    faults::Reset();
    EXPECT_EQ(c.report, ReportText(report));
    EXPECT_EQ(c.uiModules, UiModules()) << c.nth;
    EXPECT_EQ(c.directory, UiText("kvla", "Directory")) << c.nth;
    EXPECT_EQ(c.file, UiText("kvla", "File0")) << c.nth;
    EXPECT_EQ(7u, Conduits().size()) << c.nth;
    EXPECT_EQ(3u, Notifiers().size()) << c.nth;
    EXPECT_EQ(1u, StoredNumber("Preferences", "Private")) << c.nth;
  }
  EXPECT_EQ(0, VkRestoreZentrelSettings(kFull));  // the export reports nothing
}

// The tool's restore tells of each call it makes, counted from 1, and does
// the same as without being told; more factory files, more calls.
TEST_F(Restore, TellsOfEachCallItMakes) {
  // Runs a full restore on a clean registry, hands back the resulting values through the pointer
  // and returns how many calls were told.
  auto steps = [](const FactoryDirectory &directory, std::map<std::string, std::string> *after) {
    testsupport::CleanRegistry();
    directory.PlantLibrary();
    std::vector<size_t> counts;
    // The lambda captures nothing, so the vector travels as the untyped pointer beside it; it must
    // outlive the restore that calls the hook.
    const base::StepHook hook{
        [](void *seen, size_t done) noexcept { static_cast<std::vector<size_t> *>(seen)->push_back(done); },
        &counts};
    defaults::RestoreReport report;
    EXPECT_EQ(0, client::Restore(kFull, &report, hook));
    EXPECT_TRUE(report.Clean()) << ReportText(report);
    for (size_t i = 0; i < counts.size(); ++i)
      EXPECT_EQ(i + 1, counts[i]);
    *after = Snapshot();
    faults::Reset();
    return counts.size();
  };
  const FactoryDirectory every(kAllFiles), empty({}, "empty");
  std::map<std::string, std::string> told, none;
  const size_t all = steps(every, &told);
  const size_t fewer = steps(empty, &none);
  // Even with no factory file there are calls to make, such as those for the paths and
  // preferences.
  EXPECT_GT(fewer, 0u);
  EXPECT_GT(all, fewer);

  testsupport::CleanRegistry();
  // The same directory as in the first run, because its path is part of the stored values; another
  // one would make the snapshots differ.
  every.PlantLibrary();
  defaults::RestoreReport report;
  EXPECT_EQ(0, client::Restore(kFull, &report));
  EXPECT_EQ(told, Snapshot());
}

}  // namespace
