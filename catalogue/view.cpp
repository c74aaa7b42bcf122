// The view of the catalogues' keys, kept while provably current.
#include "catalogue/view.h"

#include <cstring>
#include <new>

#include "platform/codepage.h"
#include "platform/proof.h"
#include "store/registry_key.h"
#include "store/store.h"
#include "text/key_names.h"

namespace catalogue {
namespace {

constexpr int kMaxPrefixes = 8;

struct Held {
  const char *prefix;
  const char *idValue;
};
Held held[kMaxPrefixes];
int heldCount = 0;
uint64_t heldVersion = 0;  // grows with each prefix held

bool enabled = true;

// What the kept view was taken under, and what has proven it since.
struct Stamp {
  bool filled = false;
  uint64_t unit = 0;  // the last unit that took it as current
  plat::HiveMark mark;
  plat::Writes writes;
  int codePage = 0;
  uint64_t heldVersion = 0;
};
Stamp stamp;
View view;

bool SameNoCaseAscii(const char *a, const char *b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z')
      x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z')
      y = static_cast<char>(y - 'a' + 'A');
    if (x != y)
      return false;
    if (!x)
      return true;
  }
}

// Whether a value of this name may decide a key's place in a table: the
// identifying values, in any letter case. A name with a byte beyond ASCII
// is counted too, as the registry's own comparison of such names may make
// it one of them.
bool Identifying(const char *name) {
  for (const char *c = name; *c; ++c)
    if (static_cast<unsigned char>(*c) >= 0x80)
      return true;
  for (int i = 0; i < heldCount; ++i)
    if (SameNoCaseAscii(name, held[i].idValue))
      return true;
  return false;
}

bool Matches(const plat::Writes &a, const plat::Writes &b) {
  return a.keys == b.keys && a.watched == b.watched;
}

// Whether the kept view stands without a new proof: taken or proven in
// the unit now open, with nothing written since that could change it.
bool KeptInUnit(uint64_t unit) {
  return enabled && stamp.filled && unit != 0 && stamp.unit == unit && stamp.heldVersion == heldVersion &&
         stamp.codePage == plat::CodePage() && Matches(stamp.writes, plat::WritesMade());
}

}  // namespace

void View::Hold(const char *prefix, const char *idValue) {
  if (Holds(prefix) || heldCount >= kMaxPrefixes)
    return;
  held[heldCount++] = Held{prefix, idValue};
  ++heldVersion;
  plat::WatchValues(Identifying);
}

bool View::Holds(const char *prefix) {
  for (int i = 0; i < heldCount; ++i)
    if (std::strcmp(held[i].prefix, prefix) == 0)
      return true;
  return false;
}

void View::Enable(bool on) {
  enabled = on;
  stamp.filled = false;
}

View *View::Current() {
  const uint64_t unit = plat::OpenUnit();
  if (!enabled || unit == 0)
    return nullptr;
  if (KeptInUnit(unit))
    return &view;
  const plat::Writes writes = plat::WritesMade();
  const int codePage = plat::CodePage();
  // Taken before any walk, so that a change during it shows later.
  const plat::HiveMark mark = plat::MarkHive(store::kRootKeyPath);
  if (stamp.filled && stamp.heldVersion == heldVersion && stamp.codePage == codePage &&
      Matches(stamp.writes, writes) && mark == stamp.mark) {
    stamp.unit = unit;
    return &view;
  }
  stamp.filled = false;
  try {
    view.keys.clear();
    view.walkResult = store::ForEachKeyPath(store::kNameBufferSize, [](const char *keyPath, int32_t length) {
      for (int i = 0; i < heldCount; ++i) {
        if (text::HasPrefixNoCase(keyPath, held[i].prefix)) {
          view.keys.emplace_back();
          view.keys.back().path.assign(keyPath, static_cast<size_t>(length));
          break;
        }
      }
      return true;
    });
  } catch (const std::bad_alloc &) {
    std::vector<Key>().swap(view.keys);
    return nullptr;
  }
  stamp.filled = true;
  stamp.unit = unit;
  stamp.mark = mark;
  stamp.writes = plat::WritesMade();
  stamp.codePage = codePage;
  stamp.heldVersion = heldVersion;
  return &view;
}

int32_t View::ReadId(size_t i, const char *idValue, uint32_t *id) {
  Key &key = keys[i];
  if (!key.idRead) {
    key.idResult = store::ReadDword(key.path.c_str(), idValue, &key.id, 0);
    key.idRead = true;
  }
  *id = key.id;
  return key.idResult;
}

View::Removal::Removal(const char *keyPath) : keyPath_(keyPath), view_(nullptr) {
  if (KeptInUnit(plat::OpenUnit()))
    view_ = &view;
}

void View::Removal::Done(int32_t storeResult) {
  // Whatever else happened since shows in the writes, as ever.
  if (!view_ || storeResult != store::STORE_OK)
    return;
  std::vector<Key> &keys = view_->keys;
  size_t at = 0;
  while (at < keys.size() && keys[at].path != keyPath_)
    ++at;
  if (at == keys.size()) {
    stamp.filled = false;
    return;
  }
  // The keys below it follow it in the walk, their paths beginning with its.
  const size_t length = keys[at].path.size();
  size_t end = at + 1;
  while (end < keys.size() && keys[end].path.size() > length && keys[end].path[length] == '\\' &&
         keys[end].path.compare(0, length, keys[at].path) == 0)
    ++end;
  keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(at), keys.begin() + static_cast<std::ptrdiff_t>(end));
  stamp.writes = plat::WritesMade();
}

}  // namespace catalogue
