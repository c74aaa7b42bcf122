// Keys and values below the desktop root as they are stored, values of any
// type with their bytes: for the command-line tool's listing, export and
// import, which must show and keep everything the registry holds. Sections
// are key paths relative to the desktop root, "" naming the root itself;
// results are the STORE_* codes. May throw std::bad_alloc.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/raw_value.h"
#include "base/step_hook.h"
#include "store/key.h"
#include "store/registry_key.h"

namespace store {

using base::RawValue;

// Whether the section's key exists.
int32_t SectionExists(const std::string &section, bool *exists);
// The names of the section's subkeys and its values, both in the registry's
// order; either pointer may be null.
int32_t ReadSection(const std::string &section, std::vector<std::string> *subkeys,
                    std::vector<RawValue> *values);
using base::RawKey;  // its values in the registry's order
// The section's key, which must exist, and every key below it, each before
// its subkeys, subkeys in the registry's order; each key is opened below its
// parent. On a failure *failed is the section of the key that could not be
// read. hook is told of each key read.
int32_t ReadTree(const std::string &section, std::vector<RawKey> *keys, std::string *failed,
                 base::StepHook hook = {});
// The same keys in the same order, each handed to visit as it is read and
// then dropped: what is held is the key being read and, for each key above
// it, its handle and its subkeys' names. A result of visit other than
// STORE_OK ends the walk with it (and *failed is left alone). No recursion:
// any depth is walked.
using RawKeyVisit = std::function<int32_t(const RawKey &key, size_t depth)>;
int32_t ForEachRawKey(const std::string &section, const RawKeyVisit &visit, std::string *failed,
                      base::StepHook hook = {});
// Deletes the section's key ("": the root) with everything below it, at any
// depth, each key opened below its parent; a missing key is no failure.
int32_t DeleteRawTree(const std::string &section);
// One value of the section; *found is false when the key or the value is
// missing.
int32_t ReadRawValue(const std::string &section, const std::string &name, RawValue *value, bool *found);
// Makes the section's key with its missing parents.
int32_t CreateRawSection(const std::string &section);
// Sets a value of any type, making the key when it is missing.
int32_t WriteRawValue(const std::string &section, const RawValue &value);
// Deletes one value; a missing key or value is no failure. The key stays.
int32_t DeleteRawValue(const std::string &section, const std::string &name);
// The same three on a key already open.
int32_t ReadRawValue(plat::RegKey key, const std::string &name, RawValue *value, bool *found);
int32_t WriteRawValue(plat::RegKey key, const RawValue &value);
int32_t DeleteRawValue(plat::RegKey key, const std::string &name);

// Keys held open along one path below the desktop root: the section last
// reached and each of its parents, so that a section at or below one of them
// is opened or made from it, a name at a time, rather than from the hive.
// Sections are matched name by name, by their bytes. Keys stay open until a
// later section leaves their path, Forget() or the end of the object: after
// deleting a key that may be open, call Forget().
class OpenPath {
 public:
  struct Reached {
    plat::RegKey key = nullptr;  // the section's, open until the path moves on;
                                 // null when it is missing and not made
    bool withinMade = false;     // the key, or one above it, was made here
  };
  // The section's key, made with what is missing when create is true.
  int32_t Reach(const std::string &section, bool create, Reached *reached);
  // Whether the section lies at or below a key made here that is still open.
  bool WithinMade(const std::string &section);
  void Forget() { path_.clear(); }

 private:
  struct Entry {
    std::string name;  // "" for the root
    Key key;
    bool withinMade = false;
  };
  // How many of names, from the first, match the open path below the root.
  size_t Matching(const std::vector<std::string_view> &names) const;
  // The root first, when open; a deque, as each key's handle names its
  // parent's.
  std::deque<Entry> path_;
  std::vector<std::string_view> names_;  // of the section looked at
};

}  // namespace store
