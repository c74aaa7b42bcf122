#include "tool/regfile/transfer.h"

#include "frame/client.h"
#include "include/velkor.h"
#include "store/raw_values.h"
#include "store/store.h"
#include "tool/output/failure.h"
#include "tool/output/text.h"
#include "tool/regfile/limits.h"

namespace tool {

std::string KeyWords(const std::string &section) {
  return "key " + (section.empty() ? std::string(regfile::kRootPath) : Brief(Utf8(section)));
}

bool ForEachKey(const std::string &section, const std::function<void(const regfile::Key &)> &visit,
                base::StepHook hook) {
  bool found = false;
  std::string failed;
  const int32_t rc = client::WalkTree(
      section,
      [&](const client::KeyValues &key, size_t depth) {
        if (depth > kMaxKeyDepth)
          Refuse(KeyWords(key.section) + " lies " + std::to_string(depth) + " levels below " +
                 KeyWords(section) + ": deeper than the " + std::to_string(kMaxKeyDepth) +
                 " levels a command walks; nothing below it was read");
        visit(key);
      },
      &found, &failed, hook);
  if (rc)
    Fail(KeyWords(failed), rc);
  return found;
}

std::vector<regfile::Key> KeysAt(const std::string &section, base::StepHook hook) {
  std::vector<regfile::Key> keys;
  ForEachKey(
      section, [&](const regfile::Key &key) { keys.push_back(key); }, hook);
  return keys;
}

void ChangeRun::RememberMade(const store::OpenPath::Reached &reached) {
  if (!remember_ || !reached.madeTop)
    return;
  const std::string top = reached.top;
  undo_->Add([top] {
    return store::DeleteKeyOrValue(top.empty() ? nullptr : top.c_str(), nullptr) == store::STORE_OK;
  });
}

void ChangeRun::RememberValue(plat::RegKey key, const regfile::Change &change) {
  store::RawValue old;
  bool found = false;
  if (int32_t rc = store::ReadRawValue(key, change.value.name, &old, &found))
    Fail("value " + Brief(Utf8(change.value.name)) + " of " + KeyWords(change.section),
         store::MapStoreResult(rc));
  const std::string section = change.section, name = change.value.name;
  if (found)
    undo_->Add([section, old] { return store::WriteRawValue(section, old) == store::STORE_OK; });
  else
    undo_->Add([section, name] { return store::DeleteRawValue(section, name) == store::STORE_OK; });
}

int32_t ChangeRun::Make(const regfile::Change &change) {
  if (undo_ && !remember_ && undo_->Empty())
    undo_->Add([] { return true; });  // a write has begun
  store::OpenPath::Reached reached;
  switch (change.kind) {
    case regfile::Change::kCreateKey: {
      const int32_t rc = path_.Reach(change.section, true, &reached);
      RememberMade(reached);
      return rc;
    }
    case regfile::Change::kSetValue: {
      const int32_t rc = path_.Reach(change.section, true, &reached);
      RememberMade(reached);
      if (rc)
        return rc;
      if (remember_ && !reached.withinMade)
        RememberValue(reached.key, change);
      return store::WriteRawValue(reached.key, change.value);
    }
    case regfile::Change::kDeleteValue: {
      const int32_t rc = path_.Reach(change.section, false, &reached);
      if (rc || !reached.key)
        return rc;
      if (remember_ && !reached.withinMade)
        RememberValue(reached.key, change);
      return store::DeleteRawValue(reached.key, change.value.name);
    }
    case regfile::Change::kDeleteKey: {
      if (remember_ && !path_.WithinMade(change.section)) {
        const std::vector<regfile::Key> keys = KeysAt(change.section);
        undo_->Add([keys] {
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
      // Keys it deletes may be open.
      path_.Forget();
      return store::DeleteRawTree(change.section);
    }
  }
  return store::STORE_ERR_REGISTRY;
}

int32_t DeletionCode(int32_t storeResult) {
  const int32_t code = store::MapStoreResult(storeResult);
  return code == ERR_REGISTRY_ACCESS ? ERR_UNABLE_TO_DELETE : code;
}

}  // namespace tool
