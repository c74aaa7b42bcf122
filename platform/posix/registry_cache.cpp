// The native registry's cache: its switches, events and rules.
#include "platform/posix/registry_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat::posix {
namespace {

// Indexed by Which, so the order here must follow the enum; these are also the spellings the
// environment setting accepts after "off:".
const char *const kNames[RegistryCache::kCount] = {"cursor", "list",    "alive",
                                                   "lookup", "stepped", "firstnew"};

}  // namespace

RegistryCache::RegistryCache() {
  FromEnvironment();
}

void RegistryCache::SwitchAll(bool on) {
  for (bool &each : on_)
    each = on;
}

// VELKOR_REGISTRY_CACHE: "off" switches every cache off; "off:" followed by
// names separated by commas switches those off.
void RegistryCache::FromEnvironment() {
  // Starting from all on also drops whatever earlier Switch calls had set.
  SwitchAll(true);
  const char *setting = std::getenv("VELKOR_REGISTRY_CACHE");
  if (!setting || std::strncmp(setting, "off", 3) != 0)
    return;
  if (setting[3] == '\0') {
    SwitchAll(false);
    return;
  }
  // A setting such as "offline" passes the prefix test but ends here with every cache still on.
  if (setting[3] != ':')
    return;
  // With "off:lookup,stepped" the first name has length 6 and the walk moves on by 7, past the
  // comma; the last name moves it onto the terminator, which ends the loop. Unknown or empty names
  // match nothing.
  for (const char *name = setting + 4; *name;) {
    const char *end = std::strchr(name, ',');
    const size_t length = end ? static_cast<size_t>(end - name) : std::strlen(name);
    for (int i = 0; i < kCount; ++i)
      if (std::strlen(kNames[i]) == length && std::strncmp(kNames[i], name, length) == 0)
        on_[i] = false;
    name += length + (end ? 1 : 0);
  }
}

void RegistryCache::UnitBegun() {
  inUnit_ = true;
  // The first unit is number 1, so a record whose unit is 0 never matches, and records of earlier
  // units lapse without being cleared.
  ++unit_;
}

void RegistryCache::UnitEnded(bool committed) {
  inUnit_ = false;
  if (!committed)
    ++rollbacks_;  // epochs read inside it may be given again
}

void RegistryCache::KeepCursor(Cursor *cursor, uint32_t index, int64_t epoch) const {
  cursor->valid = true;
  cursor->index = index;
  cursor->epoch = epoch;
  cursor->rollbacks = rollbacks_;
}

void RegistryCache::Listing(SubkeyList *list) const {
  // Cleared first, so a list whose filling breaks off is not taken for a whole one.
  list->unit = 0;
  list->names.clear();
  list->entries.clear();
  list->longest = 0;
  list->next = 0;
}

void RegistryCache::KeepList(SubkeyList *list) const {
  list->unit = on_[kList] && inUnit_ ? unit_ : 0;
  list->changes = changes_;
}

bool RegistryCache::RecallAlive(const AliveRow &row, bool epochUsed, int64_t *epoch, int64_t *parent) const {
  if (!on_[kAlive] || !inUnit_ || row.unit != unit_)
    return false;
  // A row kept at changes 4 and removals 1 still answers at changes 5 while removals stays 1, but
  // only for a caller that does not look at the epoch.
  if (row.changes != changes_ && (epochUsed || row.removals != removals_))
    return false;
  if (epochUsed && row.epoch < 0)
    return false;
  *epoch = row.epoch;
  *parent = row.parent;
  return true;
}

void RegistryCache::KeepAlive(AliveRow *row, int64_t epoch, int64_t parent, bool afterChange) const {
  row->unit = on_[kAlive] && inUnit_ ? unit_ : 0;
  // Stamped with the count the running call's Changed will bring: kept at 7, the row carries 8 and
  // so matches once the call has ended.
  row->changes = changes_ + (afterChange ? 1 : 0);
  row->removals = removals_;
  row->epoch = afterChange ? -1 : epoch;
  row->parent = parent;
}

bool RegistryCache::RecallSubkey(int64_t parent, const std::string &fold, bool anyEpoch, int64_t *child,
                                 int64_t *epoch) const {
  if (!on_[kLookup] || !inUnit_)
    return false;
  // Only the last eight are held, so a miss says nothing about whether the subkey exists.
  for (const Lookup &lookup : lookups_.entries) {
    if (lookup.unit == unit_ && lookup.parent == parent && lookup.fold == fold &&
        (anyEpoch ? lookup.removals == removals_ : lookup.changes == changes_)) {
      *child = lookup.child;
      *epoch = lookup.epoch;
      return true;
    }
  }
  return false;
}

void RegistryCache::KeepSubkey(int64_t parent, const std::string &fold, int64_t child, int64_t epoch) {
  if (on_[kLookup] && inUnit_)
    lookups_.Add({unit_, changes_, removals_, parent, fold, child, epoch});
}

bool RegistryCache::StepStands(int64_t id) const {
  if (!on_[kStepped] || !inUnit_)
    return false;
  // The change count is left out on purpose: a step outlives further changes, but a single
  // EpochRead after it ends the match.
  for (const Stepped &stepped : stepped_.entries)
    if (stepped.id == id && stepped.unit == unit_ && stepped.removals == removals_ &&
        stepped.epochReads == epochReads_)
      return true;
  return false;
}

void RegistryCache::KeepStep(int64_t id) {
  if (on_[kStepped] && inUnit_)
    stepped_.Add({unit_, removals_, epochReads_, id});
}

void RegistryCache::Mismatch(const char *what) {
  std::fprintf(stderr, "velkor: registry cache differs from the database: %s\n", what);
  std::abort();
}

}  // namespace plat::posix
