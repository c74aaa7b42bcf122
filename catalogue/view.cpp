// The view of the catalogues' keys, kept while provably current.
#include "catalogue/view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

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

#ifdef VELKOR_VIEW_OFF
bool enabled = false;
#else
bool enabled = true;
#endif
#ifdef VELKOR_CHECK_VIEW
bool checking = true;
#else
bool checking = false;
#endif
uint64_t walks = 0;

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
View view;    // the kept one
View walked;  // one walked for a single scan, while the kept one is off

bool Matches(const plat::Writes &a, const plat::Writes &b) {
  return a.keys == b.keys && a.watched == b.watched;
}

// Whether the kept view stands without a new proof: taken or proven in
// the unit now open, with nothing written since that could change it.
bool KeptInUnit(uint64_t unit) {
  return enabled && stamp.filled && unit != 0 && stamp.unit == unit && stamp.heldVersion == heldVersion &&
         stamp.codePage == plat::CodePage() && Matches(stamp.writes, plat::WritesMade());
}

// The one walk: the keys of the held prefixes into into, in the walk's
// order, with no identifier read yet. false without room for them.
bool Walk(View *into) {
  ++walks;
  bool noRoom = false;
  into->keys.clear();
  into->walkResult =
      store::ForEachKeyPath(store::kNameBufferSize, [&noRoom, into](const char *keyPath, int32_t length) {
        for (int i = 0; i < heldCount; ++i) {
          if (text::HasPrefixNoCase(keyPath, held[i].prefix)) {
            try {
              into->keys.emplace_back();
              into->keys.back().path.assign(keyPath, static_cast<size_t>(length));
            } catch (const std::bad_alloc &) {
              noRoom = true;
              return false;
            }
            break;
          }
        }
        return true;
      });
  if (noRoom)
    std::vector<View::Key>().swap(into->keys);
  return !noRoom;
}

[[noreturn]] void Differs(const char *what, const std::string &detail) {
  std::fprintf(stderr, "VELKOR: the kept view differs from a fresh walk: %s %s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

// The checking mode: the kept view, about to answer, held against a fresh
// walk and fresh reads of the identifiers it kept.
View *Checked() {
  if (!checking)
    return &view;
  const plat::Aside aside;
  View fresh;
  if (!Walk(&fresh))
    return &view;
  --walks;
  if (fresh.walkResult != view.walkResult)
    Differs("walk result", std::to_string(view.walkResult) + " / " + std::to_string(fresh.walkResult));
  if (fresh.keys.size() != view.keys.size())
    Differs("number of keys", std::to_string(view.keys.size()) + " / " + std::to_string(fresh.keys.size()));
  for (size_t i = 0; i < view.keys.size(); ++i) {
    const View::Key &kept = view.keys[i];
    if (kept.path != fresh.keys[i].path)
      Differs("key", kept.path + " / " + fresh.keys[i].path);
    if (!kept.idRead)
      continue;
    const char *idValue = nullptr;
    for (int h = 0; h < heldCount && !idValue; ++h)
      if (text::HasPrefixNoCase(kept.path.c_str(), held[h].prefix))
        idValue = held[h].idValue;
    uint32_t id = 0;
    const int32_t rc = idValue ? store::ReadDword(kept.path.c_str(), idValue, &id, 0) : kept.idResult;
    if (rc != kept.idResult || (rc == store::STORE_OK && id != kept.id))
      Differs("identifier of", kept.path);
  }
  return &view;
}

}  // namespace

void View::Hold(const char *prefix, const char *idValue) {
  if (Holds(prefix) || heldCount >= kMaxPrefixes)
    return;
  held[heldCount++] = Held{prefix, idValue};
  ++heldVersion;
  plat::WatchValueName(idValue);
}

bool View::Holds(const char *prefix) {
  for (int i = 0; i < heldCount; ++i)
    if (std::strcmp(held[i].prefix, prefix) == 0)
      return true;
  return false;
}

// The kept view's proof does not rest on its being used: scans walked
// while it is off write nothing, and every write shows in its stamp.
void View::Enable(bool on) {
  enabled = on;
}

bool View::Checking() {
  return checking;
}

void View::Check(bool on) {
  checking = on;
}

uint64_t View::Walks() {
  return walks;
}

View *View::Current() {
  const uint64_t unit = plat::OpenUnit();
  if (!enabled || unit == 0)
    return Walk(&walked) ? &walked : nullptr;
  if (KeptInUnit(unit))
    return Checked();
  const plat::Writes writes = plat::WritesMade();
  const int codePage = plat::CodePage();
  // Taken before any walk, so that a change during it shows later.
  const plat::HiveMark mark = plat::MarkHive(store::kRootKeyPath);
  if (stamp.filled && stamp.heldVersion == heldVersion && stamp.codePage == codePage &&
      Matches(stamp.writes, writes) && mark == stamp.mark) {
    stamp.unit = unit;
    return Checked();
  }
  stamp.filled = false;
  // Without room for the keys the caller walks itself.
  if (!Walk(&view))
    return nullptr;
  // A walk that failed answers this decision, as a fresh one would, but
  // proves nothing for the next: the failure may pass.
  if (view.walkResult != store::STORE_OK)
    return &view;
  stamp.filled = true;
  stamp.unit = unit;
  stamp.mark = mark;
  stamp.writes = plat::WritesMade();
  stamp.codePage = codePage;
  stamp.heldVersion = heldVersion;
  return &view;
}

bool View::Keep(int32_t readResult) {
  return readResult != store::STORE_ERR_REGISTRY;
}

int32_t View::ReadId(size_t i, const char *idValue, uint32_t *id) {
  return ReadId(i, id, [idValue](const char *path, uint32_t *value) {
    return store::ReadDword(path, idValue, value, 0);
  });
}

View::Removal::Removal(const char *keyPath) : keyPath_(keyPath), view_(nullptr) {
  if (KeptInUnit(plat::OpenUnit()))
    view_ = &view;
}

namespace {

// Whether path has a backslash character (not a double-byte character's
// second byte) at byte at.
bool SeparatorAt(const std::string &path, size_t at) {
  for (const char *s = text::FirstSeparator(path.c_str()); s; s = text::FirstSeparator(s + 1)) {
    const size_t offset = static_cast<size_t>(s - path.c_str());
    if (offset >= at)
      return offset == at;
  }
  return false;
}

}  // namespace

void View::Removal::Done(int32_t storeResult) {
  // Whatever else happened since shows in the writes, as ever.
  if (!view_ || storeResult != store::STORE_OK)
    return;
  std::vector<Key> &keys = view_->keys;
  const std::string removed(keyPath_);
  const auto below = [&removed](const Key &key) {
    return key.path.size() >= removed.size() && key.path.compare(0, removed.size(), removed) == 0 &&
           (key.path.size() == removed.size() || SeparatorAt(key.path, removed.size()));
  };
  // A view the walk ended early may miss what a fresh walk would meet.
  if (view_->walkResult != store::STORE_OK || std::find_if(keys.begin(), keys.end(), below) == keys.end()) {
    stamp.filled = false;
    return;
  }
  // The key goes from its parent's block, and every key below it with it.
  keys.erase(std::remove_if(keys.begin(), keys.end(), below), keys.end());
  stamp.writes = plat::WritesMade();
}

namespace {

// Whether a name sorts among others alike whether the registry compares
// upper-case or lower-case forms: printable ASCII without the characters
// between the two alphabets ("[\\]^_`").
bool PlainName(const char *name, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c > 0x7E || (c >= 0x5B && c <= 0x60))
      return false;
  }
  return length > 0;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The order of two plain names: negative, 0 or positive.
int ComparePlain(const char *a, size_t aLength, const char *b, size_t bLength) {
  for (size_t i = 0; i < aLength && i < bLength; ++i) {
    const char x = Upper(a[i]), y = Upper(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

}  // namespace

View::Addition::Addition(const char *keyName) : keyName_(keyName), view_(nullptr) {
  if (KeptInUnit(plat::OpenUnit()))
    view_ = &view;
}

void View::Addition::Done(int32_t storeResult) {
  if (!view_ || storeResult != store::STORE_OK)
    return;
  std::vector<Key> &keys = view_->keys;
  const size_t length = std::strlen(keyName_);
  bool ours = false;
  for (int i = 0; i < heldCount && !ours; ++i)
    ours = text::HasPrefixNoCase(keyName_, held[i].prefix);
  // Anything else is left to the next walk.
  if (!ours || view_->walkResult != store::STORE_OK || std::memchr(keyName_, '\\', length) ||
      !PlainName(keyName_, length)) {
    stamp.filled = false;
    return;
  }
  // The root's own subkeys come first in the walk, in the registry's
  // order; a new key with no subkeys takes its place among them.
  size_t at = 0;
  for (; at < keys.size() && !text::FirstSeparator(keys[at].path.c_str()); ++at) {
    const std::string &path = keys[at].path;
    if (!PlainName(path.data(), path.size())) {
      stamp.filled = false;
      return;
    }
    const int order = ComparePlain(path.data(), path.size(), keyName_, length);
    if (order == 0) {
      stamp.filled = false;  // not a new key after all
      return;
    }
    if (order > 0)
      break;
  }
  try {
    Key added;
    added.path.assign(keyName_, length);
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
  } catch (const std::bad_alloc &) {
    stamp.filled = false;
    return;
  }
  stamp.writes = plat::WritesMade();
}

}  // namespace catalogue
