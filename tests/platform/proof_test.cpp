// The writes the kept view's proof counts (platform/proof.h), row by row of
// the seam's lists (platform/*_calls.inc): a call that changed the hive
// moved this process's write counts (keys for a key made or deleted, the
// watched count for an identifying value), and a call that changed nothing
// moved neither the key nor the watched count, which would throw kept
// views away for nothing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/call.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/proof.h"
#include "platform/registry.h"
#include "store/registry_key.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

// Every row's name, as the lists give them.
#define VELKOR_SEAM(result, name, ...) #name,
// Each list expands the macro to its row's name as a string, so a row added to a list lands in
// this array with no edit here, and the test then asks for a driver under that name.
const char *const kRows[] = {
#include "platform/call_calls.inc"
#include "platform/files_calls.inc"
#include "platform/memory_calls.inc"
#include "platform/registry_calls.inc"
};
#undef VELKOR_SEAM

// The tree below the key, every key with its values, types and data.
void Dump(plat::RegKey key, const std::string &path, std::string *out) {
  // Writes one line per key and one per value. Key lines begin with the path, value lines with two
  // spaces, and Keys tells them apart by that first character. The walk goes by index, so the tree
  // must stay unchanged while it runs.
  uint32_t subkeys = 0, values = 0;
  if (plat::KeyQueryInfo(key, &subkeys, nullptr, &values, nullptr) != plat::kOk) {
    *out += path + " <unreadable>\n";
    return;
  }
  *out += path + "\n";
  for (uint32_t i = 0; i < values; ++i) {
    char name[300];
    // The size goes in as the room in the buffer and is passed by pointer, so it is set again for
    // each index.
    uint32_t size = sizeof name;
    if (plat::KeyEnumValue(key, i, name, &size) != plat::kOk)
      continue;
    unsigned char data[300] = {};
    uint32_t type = 0, bytes = sizeof data;
    // Type and data both go into the line, so a write that alters just one of them still makes two
    // dumps differ.
    plat::KeyQueryValue(key, name, &type, data, &bytes);
    *out += "  " + std::string(name) + " " + std::to_string(type) + " " +
            std::string(reinterpret_cast<char *>(data), bytes) + "\n";
  }
  for (uint32_t i = 0; i < subkeys; ++i) {
    char name[300];
    uint32_t size = sizeof name;
    store::RegistryKey child;
    if (plat::KeyEnumSubkey(key, i, name, &size) == plat::kOk &&
        plat::KeyOpen(key, name, child.out()) == plat::kOk)
      Dump(child.get(), path + "\\" + name, out);
  }
}

// The keys alone.
std::string Keys(const std::string &dump) {
  // Each line of a dump ends in a newline, so find always has one to return. In "\n\\K\n  v 4 x\n"
  // the root's empty line and "\\K" are kept, and the line that starts with a space is dropped.
  std::string keys;
  size_t at = 0;
  while (at < dump.size()) {
    const size_t end = dump.find('\n', at);
    if (dump[at] != ' ')
      keys += dump.substr(at, end - at + 1);
    at = end + 1;
  }
  return keys;
}

// Holds a small tree and two open handles on it. The members are public because the drivers are
// plain functions outside the class that reach root and key through a reference.
class Proof : public testsupport::RegistryTest {
 public:
  // Runs again before each turn of the test, so a key that a driver deleted, such as Leaf, is
  // there for the next turn.
  void SetUp() override {
    RegistryTest::SetUp();
    testsupport::MakeConduit("K", "aaaa");
    testsupport::MakeKey("K\\Below");
    testsupport::MakeEmptyKey("Leaf");
    ASSERT_EQ(plat::kOk, plat::KeyOpen(nullptr, store::kRootKeyPath, root.out()));
    ASSERT_EQ(plat::kOk, plat::KeyOpen(root.get(), "K", key.out()));
  }
  std::string Tree() {
    std::string out;
    // The empty path gives the root an empty line and makes its subkeys' paths start with a
    // backslash.
    Dump(root.get(), "", &out);
    return out;
  }
  store::RegistryKey root, key;
};

// A call of each row, given the value name it writes (rows that write no
// value ignore it).
using Driver = std::function<void(Proof &, const char *valueName)>;

// Maps a row's name to the call that exercises it. Drivers ignore most results: the test judges by
// the tree before and after, so a call that failed and changed nothing must leave the key and
// watched counts still.
std::map<std::string, Driver> Drivers() {
  const auto none = [](Proof &, const char *) {};
  return {
      {"BeginCall",
       [](Proof &, const char *) {
         // The unit is ended only if it began, and it writes nothing, so an empty write unit must
         // not move the key or watched count.
         if (plat::BeginCall(plat::CallAccess::kWrite) == plat::kOk)
           plat::EndCall();
       }},
      {"EndCall", none},  // with BeginCall
      {"ModuleFileName",
       [](Proof &, const char *) {
         char name[300];
         plat::ModuleFileName(testsupport::TestModule(), name, sizeof name);
       }},
      {"CurrentDirectory",
       [](Proof &, const char *) {
         char name[300];
         plat::CurrentDirectory(name, sizeof name);
       }},
      {"ObjectExists", [](Proof &, const char *) { plat::ObjectExists("."); }},
      {"FileExists", [](Proof &, const char *) { plat::FileExists("velkor-none.txt"); }},
      {"MemAlloc",
       [](Proof &, const char *) {
         plat::MemHandle block = plat::MemAlloc(16);
         plat::MemUnlock(block);
         if (plat::MemLock(block))
           plat::MemUnlock(block);
         plat::MemHandle bigger = plat::MemReAlloc(block, 32, true);
         plat::MemSize(bigger ? bigger : block);
         // A null result from the resize means the first block is still the one held, so exactly
         // one of the two is freed.
         plat::MemFree(bigger ? bigger : block);
         plat::ObjectFree(plat::ObjectAlloc(16));
       }},
      {"MemLock", none},  // with MemAlloc
      {"MemUnlock", none},
      {"MemReAlloc", none},
      {"MemFree", none},
      {"MemSize", none},
      {"ObjectAlloc", none},
      {"ObjectFree", none},
      {"KeyOpen",
       [](Proof &p, const char *) {
         store::RegistryKey opened;
         plat::KeyOpen(p.root.get(), "K\\Below", opened.out());
       }},
      {"KeyCreate",
       [](Proof &p, const char *) {
         store::RegistryKey made;
         bool created = false;
         plat::KeyCreate(p.root.get(), "K", made.out(), &created);  // there already
         // This path makes two keys, New and Deeper, in one call. Both calls fall in one turn, so
         // the key count has to rise for the pair.
         plat::KeyCreate(p.root.get(), "New\\Deeper", made.out(), &created);
       }},
      {"KeyQueryValue",
       [](Proof &p, const char *name) {
         uint32_t type = 0, size = 0;
         plat::KeyQueryValue(p.key.get(), name, &type, nullptr, &size);
       }},
      {"KeySetString", [](Proof &p, const char *name) { plat::KeySetString(p.key.get(), name, "changed"); }},
      {"KeySetDword", [](Proof &p, const char *name) { plat::KeySetDword(p.key.get(), name, 0x7a7a7a7a); }},
      {"KeySetValue",
       [](Proof &p, const char *name) {
         // None of these bytes is a newline, which would split the value's line in the dump and
         // let Keys take the rest for a key.
         const unsigned char bytes[] = {1, 2, 3};
         plat::KeySetValue(p.key.get(), name, plat::kRegBinary, bytes, sizeof bytes);
       }},
      {"KeyEnumSubkey",
       [](Proof &p, const char *) {
         char name[300];
         uint32_t size = sizeof name;
         plat::KeyEnumSubkey(p.root.get(), 0, name, &size);
       }},
      {"KeyEnumValue",
       [](Proof &p, const char *) {
         char name[300];
         uint32_t size = sizeof name;
         plat::KeyEnumValue(p.key.get(), 0, name, &size);
       }},
      {"KeyListValues",
       [](Proof &p, const char *) {
         plat::KeyListValues(
             p.key.get(),
             [](void *, const char *, uint32_t, uint32_t, const void *, uint32_t) -> long {
               return plat::kOk;
             },
             nullptr);
       }},
      {"KeyQueryInfo",
       [](Proof &p, const char *) {
         uint32_t subkeys = 0;
         plat::KeyQueryInfo(p.key.get(), &subkeys, nullptr, nullptr, nullptr);
       }},
      {"KeyDeleteValue", [](Proof &p, const char *name) { plat::KeyDeleteValue(p.key.get(), name); }},
      {"KeyDeleteSubkey", [](Proof &p, const char *) { plat::KeyDeleteSubkey(p.root.get(), "Leaf"); }},
      {"KeyClose",
       [](Proof &p, const char *) {
         // A bare handle is used so that the driver itself makes the KeyClose call that the row
         // stands for.
         plat::RegKey opened = nullptr;
         if (plat::KeyOpen(p.root.get(), "Leaf", &opened) == plat::kOk)
           plat::KeyClose(opened);
       }},
  };
}

// Takes each row twice, once per value name, and compares what the tree shows with what the counts
// say. The demands run both ways: a change must raise its count, and a call without effect must
// leave the key and watched counts equal.
TEST_F(Proof, EveryRowThatChangesTheHiveMovesTheWriteCounts) {
  const std::map<std::string, Driver> drivers = Drivers();
  for (const char *row : kRows) {
    const auto driver = drivers.find(row);
    ASSERT_NE(drivers.end(), driver) << row << ": a new row of the seam needs its call here";
    // An identifying value, in a letter case of its own, and another.
    for (const char *valueName : {"cReAtOr", "Title"}) {
      SCOPED_TRACE(std::string(row) + " " + valueName);
      // The handles are closed first because SetUp opens both again into the same members.
      key.Close();
      root.Close();
      SetUp();
      const std::string before = Tree();
      // Read after the setup's writes and the first dump, and again before the second dump, so the
      // driver's calls alone lie between the two readings.
      const plat::Writes counted = plat::WritesMade();
      driver->second(*this, valueName);
      const plat::Writes now = plat::WritesMade();
      const std::string after = Tree();
      const bool keysChanged = Keys(before) != Keys(after);
      // True for a value change under the identifying name with the keys as they were. KeySetDword
      // on "cReAtOr" qualifies; on "Title" it does not, and the watched count is then left
      // unchecked because the tree did change.
      const bool watchedChanged = before != after && valueName[0] == 'c' && !keysChanged;
      if (before != after) {
        EXPECT_LT(counted.all, now.all);
      }
      if (keysChanged) {
        EXPECT_LT(counted.keys, now.keys);
      } else {
        // Holds for value writes too: a changed value with the same keys must leave the key count
        // where it was.
        EXPECT_EQ(counted.keys, now.keys);
      }
      if (watchedChanged) {
        EXPECT_LT(counted.watched, now.watched);
      } else if (before == after) {
        EXPECT_EQ(counted.watched, now.watched);
      }
    }
  }
}

}  // namespace
