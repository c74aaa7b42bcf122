// The registry service against its slow twin: random sequences of calls on
// several handles, inside units (some of them taken back) and outside, each
// answer written down. Natively the same sequence runs with every cache of
// the registry on and with all of them off, on two new files, and the
// answers must be the same; in both builds each enumeration's answer must
// also be that of a handle opened afresh on the key, counting from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/call.h"
#include "platform/registry.h"
#include "support/registry_fixture.h"
#include "support/registry_keys.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>

#include "platform/posix/registry/db.h"
#endif

namespace {

using plat::RegKey;

std::string Root() {
#ifdef _WIN32
  return "Software\\VelkorTest\\Differential-" + std::to_string(GetCurrentProcessId());
#else
  return "Software\\VelkorTest\\Differential";
#endif
}

// The names of the key's subkeys (values), counted from the start on a handle
// opened afresh on root\path; false when it cannot be opened or counted.
bool Fresh(const std::string &path, bool values, std::vector<std::string> *names) {
  RegKey key = nullptr;
  if (plat::KeyOpen(nullptr, path.c_str(), &key) != plat::kOk)
    return false;
  names->clear();
  long rc = plat::kOk;
  for (uint32_t i = 0; rc == plat::kOk; ++i) {
    char name[300];
    uint32_t size = sizeof name;
    rc = values ? plat::KeyEnumValue(key, i, name, &size) : plat::KeyEnumSubkey(key, i, name, &size);
    if (rc == plat::kOk)
      names->push_back(name);
  }
  plat::KeyClose(key);
  return rc == plat::kNoMoreItems;
}

constexpr int kSlots = 5;
const char *const kNames[] = {"a", "B", "c", "D", "e1", "E2", "f"};

// One random sequence of calls, made from seed: the answers, one line each.
// With freshCounts each enumeration's answer is also held against a fresh
// count (whose own calls change what a registry keeps between calls).
std::vector<std::string> RunSequence(uint32_t seed, int calls, bool freshCounts) {
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  const std::string root = Root();
  struct Slot {
    RegKey key = nullptr;
    std::string path;  // from the hive
    uint32_t nextSubkey = 0, nextValue = 0;
  } slots[kSlots];
  std::vector<std::string> log;
  bool inUnit = false;
  auto line = [&](const std::string &text) { log.push_back(text); };
  RegKey base = nullptr;
  if (plat::KeyCreate(nullptr, root.c_str(), &base, nullptr) != plat::kOk) {
    ADD_FAILURE() << "cannot make " << root;
    return log;
  }
  plat::KeyClose(base);
  auto parentOf = [&](int slot) -> std::string {
    const Slot &s = slots[slot];
    if (!s.key || std::count(s.path.begin(), s.path.end(), '\\') > 5)
      return root;
    return s.path;
  };
  int slot = 0;
  for (int call = 0; call < calls; ++call) {
    // Mostly the slot of the call before, or the one it filled: a walk or an
    // install works on a few keys in a row.
    if (pick(3) == 0)
      slot = pick(kSlots);
    Slot &s = slots[slot];
    const std::string name = kNames[pick(7)];
    const std::string at = std::to_string(call) + " slot " + std::to_string(slot) + " ";
    switch (pick(16)) {
      case 0: {  // a unit begins, or the one open ends (kept or taken back)
        if (!inUnit) {
          const long rc = plat::BeginCall(pick(4) == 0 ? plat::CallAccess::kRead : plat::CallAccess::kWrite);
          inUnit = rc == plat::kOk;
          line(at + "begin " + std::to_string(rc));
        } else {
          const bool keep = pick(3) != 0;
          line(at + "end " + std::to_string(keep) + " " + std::to_string(plat::EndCall(keep)));
          inUnit = false;
        }
        break;
      }
      case 1: {  // create by path from the hive, into this slot
        const std::string parent = parentOf(pick(kSlots));
        const int depth = pick(4);  // 0: the parent itself, most often there already
        const std::string path =
            depth == 0 ? parent
                       : parent + "\\" + name + (depth == 3 ? "\\" + std::string(kNames[pick(7)]) : "");
        RegKey key = nullptr;
        bool created = false;
        const long rc = plat::KeyCreate(nullptr, path.c_str(), &key, &created);
        line(at + "create " + path + " " + std::to_string(rc) + " " + std::to_string(created));
        if (rc == plat::kOk) {
          if (s.key)
            plat::KeyClose(s.key);
          s = Slot{key, path};
        }
        break;
      }
      case 2: {  // create below this slot's key, into another slot
        if (!s.key || std::count(s.path.begin(), s.path.end(), '\\') > 5)
          break;
        Slot &into = slots[(slot + 1 + pick(kSlots - 1)) % kSlots];
        RegKey key = nullptr;
        bool created = false;
        const long rc = plat::KeyCreate(s.key, name.c_str(), &key, &created);
        line(at + "create below " + s.path + " " + name + " " + std::to_string(rc) + " " +
             std::to_string(created));
        if (rc == plat::kOk) {
          const std::string path = s.path + "\\" + name;
          if (into.key)
            plat::KeyClose(into.key);
          into = Slot{key, path};
        }
        break;
      }
      case 3: {  // open by name below this slot's key, or another slot's key by its path
        RegKey key = nullptr;
        std::string path;
        long rc = plat::kOk;
        if (pick(2) == 0) {
          if (!s.key)
            break;
          path = s.path + "\\" + name;
          rc = plat::KeyOpen(s.key, name.c_str(), &key);
        } else {
          path = slots[pick(kSlots)].path;
          if (path.empty())
            break;
          rc = plat::KeyOpen(nullptr, path.c_str(), &key);
        }
        line(at + "open " + path + " " + std::to_string(rc));
        if (rc == plat::kOk) {
          if (s.key)
            plat::KeyClose(s.key);
          s = Slot{key, path};
        }
        break;
      }
      case 4: {  // delete a subkey of this slot's key
        if (!s.key)
          break;
        line(at + "delete " + name + " " + std::to_string(plat::KeyDeleteSubkey(s.key, name.c_str())));
        break;
      }
      case 5:
      case 6: {  // a value written
        if (!s.key)
          break;
        const uint32_t value = random() % 100;
        line(at + "set " + name + " " + std::to_string(plat::KeySetDword(s.key, name.c_str(), value)));
        break;
      }
      case 7: {  // a value deleted
        if (!s.key)
          break;
        line(at + "unset " + name + " " + std::to_string(plat::KeyDeleteValue(s.key, name.c_str())));
        break;
      }
      case 8: {  // a value read
        if (!s.key)
          break;
        uint32_t type = 0, data = 0, size = sizeof data;
        const long rc = plat::KeyQueryValue(s.key, name.c_str(), &type, &data, &size);
        line(at + "query " + name + " " + std::to_string(rc) + " " + std::to_string(type) + " " +
             std::to_string(data));
        break;
      }
      case 9: {  // counts and longest names
        if (!s.key)
          break;
        uint32_t counts[4] = {};
        const long rc = plat::KeyQueryInfo(s.key, &counts[0], &counts[1], &counts[2], &counts[3]);
        line(at + "info " + std::to_string(rc) + " " + std::to_string(counts[0]) + " " +
             std::to_string(counts[1]) + " " + std::to_string(counts[2]) + " " + std::to_string(counts[3]));
        break;
      }
      case 10:
      case 11:
      case 12: {  // enumeration: mostly the next index, sometimes again or from the start
        if (!s.key)
          break;
        const bool values = pick(3) == 0;
        uint32_t &next = values ? s.nextValue : s.nextSubkey;
        const int how = pick(6);
        const uint32_t index = how == 0               ? 0u
                               : how == 1 && next > 0 ? next - 1
                               : how == 2             ? static_cast<uint32_t>(pick(5))
                                                      : next;
        char found[300];
        uint32_t size = pick(8) == 0 ? 2 : sizeof found;
        const long rc = values ? plat::KeyEnumValue(s.key, index, found, &size)
                               : plat::KeyEnumSubkey(s.key, index, found, &size);
        const std::string answer = rc == plat::kOk ? found : "";
        line(at + (values ? "enumvalue " : "enumkey ") + std::to_string(index) + " " + std::to_string(rc) +
             " " + answer);
        next = rc == plat::kOk || rc == plat::kMoreData ? index + 1 : 0;
        if (freshCounts && (rc == plat::kOk || rc == plat::kNoMoreItems)) {
          std::vector<std::string> names;
          if (Fresh(s.path, values, &names)) {
            const std::string truth = index < names.size() ? names[index] : "";
            if (truth != answer) {
              std::string recent;
              for (size_t i = log.size() > 40 ? log.size() - 40 : 0; i < log.size(); ++i)
                recent += log[i] + "\n";
              ADD_FAILURE() << (values ? "values" : "subkeys") << " of " << s.path << " at " << index << ": "
                            << answer << " where a fresh count finds " << truth << "; the calls before:\n"
                            << recent;
            }
          }
        }
        break;
      }
      case 13: {  // closed
        if (s.key)
          line(at + "close " + std::to_string(plat::KeyClose(s.key)));
        s = Slot{};
        break;
      }
      case 14:
      case 15: {  // a walk that installs: the key opened by name below its parent,
                  // as the store opens it, its subkeys listed, one made part-way
        const size_t cut = s.path.rfind('\\');
        if (!s.key || cut == std::string::npos || s.path.size() <= root.size())
          break;
        RegKey parent = nullptr, key = nullptr;
        long rc = plat::KeyCreate(nullptr, s.path.substr(0, cut).c_str(), &parent, nullptr);
        if (rc == plat::kOk)
          rc = plat::KeyOpen(parent, s.path.substr(cut + 1).c_str(), &key);
        std::string walked = at + "walk " + s.path + " " + std::to_string(rc);
        // Each answer is that of a fresh count at that moment: before the
        // key made, and after it.
        std::vector<std::string> before, after;
        const bool counted = freshCounts && rc == plat::kOk && Fresh(s.path, false, &before);
        after = before;
        const uint32_t makeAt = static_cast<uint32_t>(pick(4));
        for (uint32_t i = 0; rc == plat::kOk && i < 20; ++i) {
          if (i == makeAt) {
            RegKey made = nullptr;
            const long madeRc = plat::KeyCreate(key, kNames[pick(7)], &made, nullptr);
            walked += " +" + std::to_string(madeRc);
            plat::KeyClose(made);
            if (counted)
              Fresh(s.path, false, &after);
          }
          char found[300];
          uint32_t size = sizeof found;
          const long enumRc = plat::KeyEnumSubkey(key, i, found, &size);
          walked += " " + std::to_string(enumRc) + (enumRc == plat::kOk ? std::string(":") + found : "");
          if (counted) {
            const std::vector<std::string> &truth = i < makeAt ? before : after;
            EXPECT_EQ(i < truth.size() ? truth[i] : "", enumRc == plat::kOk ? found : "")
                << "seed " << seed << ": " << walked;
          }
          if (enumRc != plat::kOk)
            break;
        }
        line(walked);
        plat::KeyClose(key);
        plat::KeyClose(parent);
        break;
      }
    }
  }
  if (inUnit)
    plat::EndCall(true);
  for (Slot &s : slots)
    if (s.key)
      plat::KeyClose(s.key);
  testsupport::DeleteTree(nullptr, root.c_str());
  return log;
}

class RegistryDifferential : public testsupport::RegistryTest {};

// Inside a unit: a key made below one whose epoch this unit already stepped,
// while a handle opened by name enumerates it, shifts what comes next.
TEST_F(RegistryDifferential, InsideAUnitEnumerationSeesAKeyMadeBeforeItsPlace) {
  const std::string root = Root();
  ASSERT_EQ(plat::kOk, plat::BeginCall(plat::CallAccess::kWrite));
  RegKey made = nullptr, parent = nullptr, key = nullptr, before = nullptr;
  ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, (root + "\\K\\m").c_str(), &made, nullptr));
  ASSERT_EQ(plat::kOk, plat::KeyCreate(nullptr, root.c_str(), &parent, nullptr));
  ASSERT_EQ(plat::kOk, plat::KeyOpen(parent, "K", &key));
  char name[16];
  uint32_t size = sizeof name;
  EXPECT_EQ(plat::kOk, plat::KeyEnumSubkey(key, 0, name, &size));
  EXPECT_STREQ("m", name);
  ASSERT_EQ(plat::kOk, plat::KeyCreate(key, "a", &before, nullptr));
  size = sizeof name;
  EXPECT_EQ(plat::kOk, plat::KeyEnumSubkey(key, 1, name, &size));
  EXPECT_STREQ("m", name);
  for (RegKey open : {made, parent, key, before})
    plat::KeyClose(open);
  EXPECT_EQ(plat::kOk, plat::EndCall(false));
  testsupport::DeleteTree(nullptr, root.c_str());
}

#ifndef _WIN32
// Every cache of the native registry on or off for the scope.
class Caches {
 public:
  explicit Caches(bool on) { Switch(on); }
  ~Caches() {
    plat::posix::Registry &registry = plat::posix::State();
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    registry.cache.FromEnvironment();
  }

 private:
  static void Switch(bool on) {
    plat::posix::Registry &registry = plat::posix::State();
    std::lock_guard<std::recursive_mutex> hold(registry.mutex);
    registry.cache.SwitchAll(on);
  }
};
#endif

TEST_F(RegistryDifferential, RandomSequencesAnswerAsWithoutCaches) {
  constexpr int kSeeds = 100, kCalls = 400;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
#ifdef _WIN32
    RunSequence(seed, kCalls, true);
#else
    std::vector<std::string> with, without;
    {
      Caches on(true);
      with = RunSequence(seed, kCalls, false);
    }
    testsupport::CleanRegistry();
    {
      Caches off(false);
      without = RunSequence(seed, kCalls, true);
    }
    testsupport::CleanRegistry();
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i)
      ASSERT_EQ(without[i], with[i]) << "first difference, at line " << i;
#endif
    if (HasFailure())
      return;
  }
}

}  // namespace
