/*
 * Walks the keys of a section with client::WalkTree and words its failures by key; KeysAt collects
 * what ForEachKey hands over, so both stop at the same depth and on the same errors.
 */
#include "tool/regfile/transfer.h"

#include "frame/client.h"
#include "include/velkor.h"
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
        // The test comes before visit: a key 512 levels down is still handed over, one at 513 is
        // not, though visit has already had the keys before it.
        if (depth > kMaxKeyDepth)
          Refuse(KeyWords(key.section) + " lies " + std::to_string(depth) + " levels below " +
                 KeyWords(section) + ": deeper than the " + std::to_string(kMaxKeyDepth) +
                 " levels a command walks; nothing below it was read");
        visit(key);
      },
      &found, &failed, hook);
  // Checked before found is returned, so that a failed read does not pass for a section that does
  // not exist.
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

int32_t DeletionCode(int32_t code) {
  return code == ERR_REGISTRY_ACCESS ? ERR_UNABLE_TO_DELETE : code;
}

}  // namespace tool
