// The journal of a command's undo: records read back as written, a record
// cut short or damaged ends it, and a journal left by a run that stopped is
// taken back from the file alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frame/client.h"
#include "frame/journal.h"
#include "include/velkor.h"
#include "platform/registry.h"
#include "store/raw_values.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

namespace {

using journal::Record;

std::string Path(const std::string &name) {
  return testing::TempDir() + "velkor-journal-" + name;
}

void Write(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The kinds and sections of every record the reader gives.
std::vector<std::string> ReadBack(const std::string &path) {
  std::vector<std::string> got;
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file)
    return got;
  journal::Reader reader(file);
  Record record;
  uint64_t offset = 0;
  while (reader.Next(&record, &offset)) {
    std::string text = std::to_string(record.kind) + " " + record.section + " @" + std::to_string(offset);
    if (record.kind == Record::kValueWas)
      text += " " + record.value.name + "=" + std::to_string(record.value.type) + ":" + record.value.data;
    for (const store::RawValue &value : record.values)
      text += " " + value.name + "=" + value.data;
    got.push_back(text);
  }
  std::fclose(file);
  return got;
}

TEST(JournalTest, ARecordCutShortOrDamagedEndsTheJournal) {
  Record start{Record::kStart, journal::kMagic, {}, {}};
  Record was{Record::kValueWas, "A\\B", {"v", 4, std::string("\x01\0\0\0", 4)}, {}};
  Record tree{Record::kTreeKey, "T\\U", {}, {{"x", 1, "y"}, {"", 3, ""}}};
  const std::string a = journal::Encode(start), b = journal::Encode(was), c = journal::Encode(tree);
  const std::string s0 = std::to_string(a.size()), s1 = std::to_string(a.size() + b.size());
  const std::vector<std::string> all = {"1 " + std::string(journal::kMagic) + " @0",
                                        "3 A\\B @" + s0 + " v=4:" + std::string("\x01\0\0\0", 4),
                                        "6 T\\U @" + s1 + " x=y ="};
  const std::vector<std::string> two(all.begin(), all.begin() + 2);
  const std::vector<std::string> one(all.begin(), all.begin() + 1);
  auto flipped = [&](size_t at) {
    std::string bytes = a + b + c;
    bytes[at] ^= 0x20;
    return bytes;
  };
  const struct {
    const char *what;
    std::string bytes;
    std::vector<std::string> records;
  } cases[] = {
      {"whole", a + b + c, all},
      {"empty file", "", {}},
      {"last cut in its header", a + b + c.substr(0, 5), two},
      {"last cut in its payload", a + b + c.substr(0, c.size() - 1), two},
      {"last's checksum damaged", flipped(a.size() + b.size() + 5), two},
      {"last's payload damaged", flipped(a.size() + b.size() + c.size() - 2), two},
      {"a length past the end", flipped(a.size() + 3), one},
      {"middle's payload damaged", flipped(a.size() + 10), one},
      {"trailing garbage", a + b + c + "\x05\0\0", all},
  };
  const std::string path = Path("reader");
  for (const auto &test : cases) {
    Write(path, test.bytes);
    EXPECT_EQ(test.records, ReadBack(path)) << test.what;
  }
  std::remove(path.c_str());
  EXPECT_TRUE(ReadBack(path).empty()) << "no file";
}

class JournalUndoTest : public testsupport::RegistryTest {};

// A run that stops (its journal closed, neither kept nor taken back) is
// taken back by a new undo on the same file; a step whose record is cut
// short was never made, and the steps before it are still taken back.
TEST_F(JournalUndoTest, AJournalLeftBehindIsTakenBackFromTheFile) {
  const std::string path = Path("left");
  for (bool torn : {false, true}) {
    testsupport::CleanRegistry();
    std::remove(path.c_str());
    ASSERT_EQ(0, store::WriteRawValue("Keep", {"v", plat::kRegSz, std::string("old\0", 4)}));
    ASSERT_EQ(0, store::WriteRawValue("Tree\\Leaf", {"w", plat::kRegDword, "abcd"}));
    bool exists = false;
    {
      client::ChangeUndo undo(path);
      client::ChangeRun run(&undo);
      ASSERT_EQ(0,
                run.Make({client::Change::kSetValue, "Keep", {"v", plat::kRegSz, std::string("new\0", 4)}}));
      ASSERT_EQ(0, run.Make({client::Change::kSetValue, "Made\\Below", {"n", plat::kRegSz, "x"}}));
      ASSERT_EQ(0, run.Make({client::Change::kDeleteKey, "Tree", {}}));
    }
    if (torn) {
      // The tree's last record cut: its deletion, as far as the journal
      // says, was never made; it is put back by hand.
      const std::string bytes = Read(path);
      Write(path, bytes.substr(0, bytes.size() - 3));
      ASSERT_EQ(0, store::WriteRawValue("Tree\\Leaf", {"w", plat::kRegDword, "abcd"}));
    }
    client::ChangeUndo left(path);
    size_t steps = 0;
    ASSERT_TRUE(left.Resume());
    EXPECT_TRUE(left.TakeBack({}, &steps));
    EXPECT_EQ(torn ? 2u : 3u, steps);
    store::RawValue value;
    bool found = false;
    ASSERT_EQ(0, store::ReadRawValue("Keep", "v", &value, &found));
    EXPECT_EQ(std::string("old\0", 4), value.data);
    ASSERT_EQ(0, store::SectionExists("Made", &exists));
    EXPECT_FALSE(exists);
    ASSERT_EQ(0, store::ReadRawValue("Tree\\Leaf", "w", &value, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ("abcd", value.data);
    left.Keep();
    EXPECT_EQ("", Read(path));
  }
}

// A member added by the library's own call is taken back from the journal
// alone: whole, half-made (its key without the identifier, as a process
// stopped inside the call leaves it), or with the desktop root it made. A
// member already there records nothing and stays.
TEST_F(JournalUndoTest, AMemberAddedByTheLibraryIsTakenBack) {
  using Catalogue = client::ChangeRun::Catalogue;
  const uint32_t abcd = testsupport::CreatorOf("abcd");
  const struct {
    const char *what;
    bool root;     // the desktop root is there before
    bool present;  // the member is there before
    Catalogue catalogue;
    std::function<int32_t()> add;
  } cases[] = {
      {"a conduit with a value", true, false, Catalogue::kComponentConduits,
       [] {
         const int32_t rc = VkInstallCreator("abcd", 0);
         return rc < 0 ? rc : VkSetCreatorName("abcd", "Mail");
       }},
      {"an application's conduit, no desktop root", false, false, Catalogue::kApplicationConduits,
       [] { return VkInstallCreator("abcd", 1); }},
      {"a UI module stopped before its identifier", true, false, Catalogue::kUiModules,
       [] {
         EXPECT_EQ(0, UiInstallCreator("abcd"));
         std::string key;
         EXPECT_EQ(0, client::UiModuleKey(testsupport::CreatorOf("abcd"), &key));
         EXPECT_EQ(0, store::DeleteRawValue(key, "Creator"));
         return ERR_REGISTRY_ACCESS;
       }},
      {"an install conduit", true, false, Catalogue::kInstallConduits, [] { return ImRegisterID(77); }},
      {"a conduit already there", true, true, Catalogue::kComponentConduits,
       [] { return VkInstallCreator("abcd", 0); }},
  };
  const std::string path = Path("member");
  for (const auto &c : cases) {
    testsupport::CleanRegistry();
    std::remove(path.c_str());
    if (c.root) {
      ASSERT_EQ(0, store::WriteRawValue("Other", {"v", plat::kRegSz, std::string("x\0", 2)})) << c.what;
    }
    if (c.present) {
      ASSERT_EQ(0, VkInstallCreator("abcd", 0)) << c.what;
    }
    const std::vector<std::string> before = testsupport::RegistryListing();
    {
      client::ChangeUndo undo(path);
      client::ChangeRun run(&undo);
      const uint32_t creator = c.catalogue == Catalogue::kInstallConduits ? 77 : abcd;
      const int32_t rc = run.Add(c.catalogue, creator, c.add);
      EXPECT_EQ(c.present, rc == ERR_CREATOR_ALREADY_INSTALLED) << c.what << ": " << rc;
      EXPECT_EQ("", run.Unrecorded()) << c.what;
      EXPECT_EQ(!c.present, undo.BegunSince({})) << c.what;
    }
    client::ChangeUndo left(path);
    size_t steps = 0;
    if (left.Resume()) {
      EXPECT_TRUE(left.TakeBack({}, &steps)) << c.what;
    }
    // The first key missing on the member's way, and the member.
    EXPECT_EQ(c.present ? 0u : 2u, steps) << c.what;
    EXPECT_EQ(before, testsupport::RegistryListing()) << c.what;
    left.Keep();
  }
}

}  // namespace
