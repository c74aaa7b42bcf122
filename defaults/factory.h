// The desktop's factory configuration as data: the files that decide what
// is installed, the UI modules, conduits and notifiers of the built-in
// applications, and the preference values.
#pragma once
#include <cstdint>

#include "numbered/shared_keys.h"

namespace defaults {

// The factory files, looked for beside the sync manager.
enum FactoryFile : int32_t {
  kKvlaModule,
  kKvlaConduit,
  kPrenModule,
  kPrenConduit,
  kWostModule,
  kWostConduit,
  kGabiModule,
  kGabiConduit,
  kTupoConduit,
  kTupoProgram,
  kRimoConduit,
  kSajoProgram,
  kBackupConduit,
  kQztNotifier,
  kSajoNotifier,
  kGlintNotifier,
  kFactoryFileCount,
  kNoFile = -1,  // a value written whatever files are present
};

constexpr const char *kFactoryFiles[kFactoryFileCount] = {
    "kvla20.dll",  "kvlcn20.dll", "pren20.dll",   "prncn30.dll",     "wost20.dll", "wstcn20.dll",
    "gabi20.dll",  "gabcn30.dll", "tupcn20.dll",  "Tupolarn.exe",    "rimo20.dll", "Sajoxer.exe",
    "hulcn20.dll", "qzt20.dll",   "SajoXerN.dll", "GlintSignal.dll",
};

// The sync manager's program, beside the library; the tutorial, likewise.
constexpr char kManagerProgram[] = "\\Zentrel.exe";
constexpr char kTutorialProgram[] = "\\orviktut.exe";
// The arguments of the programs that sync for a user, stored unexpanded.
constexpr char kUserArgument[] = "/u \"%USERNAME%\"";

// A UI module, installed when its module file is present.
struct UiRow {
  const char *creator;
  const char *directory;
  const char *file;
  const char *module;
  FactoryFile moduleFile;
};

constexpr UiRow kUiRows[] = {
    {"kvla", "kvlastor", "kvlastor.dat", "kvla20.dll", kKvlaModule},
    {"pren", "prenlog", "prenlog.dat", "pren20.dll", kPrenModule},
    {"wost", "wost", "wost.dat", "wost20.dll", kWostModule},
    {"gabi", "gabinot", "gabinot.dat", "gabi20.dll", kGabiModule},
};

// The values of a conduit's key the restore writes.
enum class Property {
  kEnd,  // after a row's last value
  kPriority,
  kDirectory,
  kRemote,
  kTitle,
  kFile,
  kConduit,
  kModule,
  kArguments,
  kIntegrate,
};

struct ConduitValue {
  Property property;
  const char *text;  // null for a number
  uint32_t number;
  FactoryFile onlyWith;  // written only when this file is present too
};

constexpr int kMostConduitValues = 9;

// A conduit, installed when its conduit file is present; its values in the
// order they are written.
struct ConduitRow {
  const char *creator;
  int32_t kind;
  FactoryFile conduitFile;
  bool removedWhenAbsent;
  ConduitValue values[kMostConduitValues + 1];
};

constexpr ConduitValue Text(Property property, const char *text, FactoryFile onlyWith = kNoFile) {
  return {property, text, 0, onlyWith};
}
constexpr ConduitValue Number(Property property, uint32_t number, FactoryFile onlyWith = kNoFile) {
  return {property, nullptr, number, onlyWith};
}

using P = Property;
constexpr ConduitRow kConduitRows[] = {
    {"kvla",
     0,
     kKvlaConduit,
     false,
     {Number(P::kPriority, 2), Text(P::kDirectory, "kvlastor"), Text(P::kRemote, "KvlastorDB"),
      Text(P::kFile, "kvlastor.dat"), Text(P::kConduit, "kvlcn20.dll"),
      Text(P::kModule, "kvla20.dll", kKvlaModule)}},
    {"pren",
     0,
     kPrenConduit,
     false,
     {Number(P::kPriority, 2), Text(P::kDirectory, "prenlog"), Text(P::kRemote, "PrenlogDB"),
      Text(P::kFile, "prenlog.dat"), Text(P::kConduit, "prncn30.dll"),
      Text(P::kModule, "pren20.dll", kPrenModule)}},
    {"wost",
     0,
     kWostConduit,
     false,
     {Number(P::kPriority, 2), Text(P::kDirectory, "wost"), Text(P::kRemote, "WostDB"),
      Text(P::kFile, "wost.dat"), Text(P::kConduit, "wstcn20.dll"),
      Text(P::kModule, "wost20.dll", kWostModule)}},
    {"gabi",
     0,
     kGabiConduit,
     false,
     {Number(P::kPriority, 2), Text(P::kDirectory, "gabinot"), Text(P::kRemote, "GabiDB"),
      Text(P::kFile, "gabinot.dat"), Text(P::kConduit, "gabcn30.dll"),
      Text(P::kModule, "gabi20.dll", kGabiModule)}},
    {"tupo",
     1,
     kTupoConduit,
     true,
     {Number(P::kPriority, 2), Text(P::kDirectory, "tupovar"), Text(P::kRemote, "TupovarDB"),
      Text(P::kTitle, "Tupovar"), Text(P::kFile, "tupovar.db"), Text(P::kConduit, "tupcn20.dll"),
      Text(P::kModule, "Tupolarn.exe", kTupoProgram), Text(P::kArguments, kUserArgument, kTupoProgram),
      Number(P::kIntegrate, 1, kTupoProgram)}},
    // Its arguments and integration come before its conduit.
    {"rimo",
     1,
     kRimoConduit,
     true,
     {Number(P::kPriority, 1), Text(P::kDirectory, "Rimo"), Text(P::kRemote, "RimoDB"),
      Text(P::kTitle, "Rimo"), Text(P::kFile, "Rimo.dat"), Text(P::kArguments, kUserArgument),
      Number(P::kIntegrate, 0), Text(P::kConduit, "rimo20.dll")}},
    {"Sajo",
     1,
     kSajoProgram,
     false,
     {Number(P::kPriority, 2), Text(P::kTitle, "Sajolin"), Text(P::kModule, "Sajoxer.exe"),
      Text(P::kArguments, kUserArgument), Number(P::kIntegrate, 1)}},
};

// The applications in the order they are restored: a UI row or a conduit row.
struct Application {
  const UiRow *ui;
  const ConduitRow *conduit;
};

constexpr Application kApplications[] = {
    {&kUiRows[0], nullptr},      {nullptr, &kConduitRows[0]}, {&kUiRows[1], nullptr},
    {nullptr, &kConduitRows[1]}, {&kUiRows[2], nullptr},      {nullptr, &kConduitRows[2]},
    {&kUiRows[3], nullptr},      {nullptr, &kConduitRows[3]}, {nullptr, &kConduitRows[4]},
    {nullptr, &kConduitRows[5]}, {nullptr, &kConduitRows[6]},
};

// The notifiers, registered by their file's bare name.
constexpr FactoryFile kNotifierRows[] = {kQztNotifier, kSajoNotifier, kGlintNotifier};

// A desktop preference; a repair writes it only when its read fails or
// gives the value that stands for a missing one.
enum class PreferenceKind { kNumber, kText, kTutorialPath };

struct Preference {
  const char *section;
  const char *valueName;
  PreferenceKind kind;
  const char *text;  // a text's factory value
  uint32_t number;   // a number's factory value
  uint32_t missing;  // a number that counts as missing, also the read's default
};

constexpr char kWordDrag[] = "word.document.6\\protocol\\StdFileEditing\\server";
constexpr char kSheetDrag[] = "Excel.Sheet.5\\protocol\\StdFileEditing\\server";
constexpr char kEventFont[] = "-9,0,0,0,400,0,0,0,0,1,2,1,34,\"Small Fonts\"";

using K = PreferenceKind;
constexpr Preference kPreferences[] = {
    {numbered::kManagerKey, "DefaultDismissTime", K::kNumber, nullptr, 60, 0xFFFFFFFEu},
    {"Gabi Pin", "drag0", K::kText, kWordDrag, 0, 0},
    {"WoSt", "drag0", K::kText, kWordDrag, 0, 0},
    {"WoSt", "drag1", K::kText, kSheetDrag, 0, 0},
    {"Prenlog Roll", "drag0", K::kText, kWordDrag, 0, 0},
    {"Prenlog Roll", "drag1", K::kText, kSheetDrag, 0, 0},
    {"KvlaStor", "EventFont", K::kText, kEventFont, 0, 0},
    {"Preferences", "Private", K::kNumber, nullptr, 1, 0xFFFFFFFFu},
    {numbered::kCoreKey, "TutorialPath", K::kTutorialPath, nullptr, 0, 0},
};

}  // namespace defaults
