#include "tool/transfer.h"

#include "store/raw_values.h"
#include "store/store.h"
#include "tool/failure.h"
#include "tool/limits.h"
#include "tool/text.h"

namespace tool {
namespace {

// The key section and every key below it, each after its parent, subkeys
// and values in the registry's order.
void CollectKeys(const std::string &section, std::vector<regfile::Key> *keys) {
  regfile::Key key{section, {}};
  std::vector<std::string> subkeys;
  if (int32_t rc = store::ReadSection(section, &subkeys, &key.values))
    Fail(KeyWords(section), store::MapStoreResult(rc));
  keys->push_back(std::move(key));
  for (const std::string &name : subkeys)
    CollectKeys(section.empty() ? name : section + "\\" + name, keys);
}

}  // namespace

std::string KeyWords(const std::string &section) {
  return "key " + (section.empty() ? std::string(regfile::kRootPath) : Brief(Utf8(section)));
}

std::vector<regfile::Key> KeysAt(const std::string &section) {
  std::vector<regfile::Key> keys;
  bool exists = false;
  if (int32_t rc = store::SectionExists(section, &exists))
    Fail(KeyWords(section), store::MapStoreResult(rc));
  if (exists)
    CollectKeys(section, &keys);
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

}  // namespace tool
