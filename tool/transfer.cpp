#include "tool/transfer.h"

#include "frame/client.h"
#include "include/velkor.h"
#include "store/raw_values.h"
#include "store/store.h"
#include "tool/failure.h"
#include "tool/limits.h"
#include "tool/text.h"

namespace tool {
namespace {

// The first of section's keys (itself or a parent) that does not exist, or
// "" when all do; the key a create would make first.
std::string FirstMissing(const std::string &section) {
  size_t end = 0;
  while (end != std::string::npos) {
    end = section.find('\\', end + 1);
    const std::string key = section.substr(0, end);
    bool exists = false;
    if (int32_t rc = store::SectionExists(key, &exists))
      Fail(KeyWords(key), store::MapStoreResult(rc));
    if (!exists)
      return key;
  }
  return "";
}

}  // namespace

std::string KeyWords(const std::string &section) {
  return "key " + (section.empty() ? std::string(regfile::kRootPath) : Brief(Utf8(section)));
}

std::vector<regfile::Key> KeysAt(const std::string &section, base::StepHook hook) {
  std::vector<client::KeyValues> tree;
  std::string failed;
  if (int32_t rc = client::ReadTree(section, &tree, &failed, hook))
    Fail(KeyWords(failed), rc);
  std::vector<regfile::Key> keys;
  for (client::KeyValues &key : tree)
    keys.push_back({std::move(key.section), std::move(key.values)});
  return keys;
}

int32_t Apply(const regfile::Change &change) {
  switch (change.kind) {
    case regfile::Change::kCreateKey:
      return store::CreateRawSection(change.section);
    case regfile::Change::kDeleteKey:
      return store::DeleteKeyOrValue(change.section.empty() ? nullptr : change.section.c_str(), nullptr);
    case regfile::Change::kSetValue:
      return store::WriteRawValue(change.section, change.value);
    case regfile::Change::kDeleteValue:
      return store::DeleteRawValue(change.section, change.value.name);
  }
  return store::STORE_ERR_REGISTRY;
}

void RememberUndo(const regfile::Change &change, Undo *undo) {
  if (change.kind == regfile::Change::kCreateKey || change.kind == regfile::Change::kSetValue) {
    const std::string missing = change.section.empty() ? "" : FirstMissing(change.section);
    bool rootExists = true;
    store::SectionExists("", &rootExists);
    if (!rootExists)
      undo->Add([] { return store::DeleteKeyOrValue(nullptr, nullptr) == store::STORE_OK; });
    else if (!missing.empty())
      undo->Add([missing] { return store::DeleteKeyOrValue(missing.c_str(), nullptr) == store::STORE_OK; });
  }
  if (change.kind == regfile::Change::kSetValue || change.kind == regfile::Change::kDeleteValue) {
    store::RawValue old;
    bool found = false;
    if (int32_t rc = store::ReadRawValue(change.section, change.value.name, &old, &found))
      Fail("value " + Brief(Utf8(change.value.name)) + " of " + KeyWords(change.section),
           store::MapStoreResult(rc));
    const std::string section = change.section, name = change.value.name;
    if (found)
      undo->Add([section, old] { return store::WriteRawValue(section, old) == store::STORE_OK; });
    else
      undo->Add([section, name] { return store::DeleteRawValue(section, name) == store::STORE_OK; });
  }
  if (change.kind == regfile::Change::kDeleteKey) {
    const std::vector<regfile::Key> keys = KeysAt(change.section);
    undo->Add([keys] {
      for (const regfile::Key &key : keys) {
        if (store::CreateRawSection(key.section) != store::STORE_OK)
          return false;
        for (const store::RawValue &value : key.values)
          if (store::WriteRawValue(key.section, value) != store::STORE_OK)
            return false;
      }
      return true;
    });
  }
}

int32_t ApplyUndoably(const regfile::Change &change, Undo *undo) {
  if (UnitTakesBack())
    undo->Add([] { return true; });
  else
    RememberUndo(change, undo);
  return Apply(change);
}

int32_t DeletionCode(int32_t storeResult) {
  // Only ERR_REGISTRY_ACCESS is replaced; other codes pass as mapped.
  const int32_t code = store::MapStoreResult(storeResult);
  return code == ERR_REGISTRY_ACCESS ? ERR_UNABLE_TO_DELETE : code;
}

}  // namespace tool
