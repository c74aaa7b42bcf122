// What the native registry keeps of the database between its statements,
// and the rules that say when a kept answer is still the database's: all of
// it in one object, told of the events that can make an answer wrong.
//
// The events: a unit begins or ends (committed or taken back); a registry
// call that may have written ends (a change); a key may have gone (a
// deletion, or a write taken back: keys it made are gone); epochs were read
// from the database. Inside a unit no other connection writes, so what the
// unit read stands until the unit itself changes it.
//
// The caches, each with its switch (kAll in VELKOR_REGISTRY_CACHE=off, or
// some of them by name: VELKOR_REGISTRY_CACHE=off:lookup,stepped):
// - cursor: where an enumeration on a handle stopped, with the key's epoch
//   then; the next index costs one index step while the epoch stands, and no
//   epoch read inside a unit that was then taken back stands (a rollback can
//   give an epoch again to another set of entries).
// - list: inside a unit, a key's subkeys listed with one statement, serving
//   the count, the names and the openings by name until the unit's next change.
// - alive: inside a unit, a handle's key as found alive, with its parent and
//   epoch: the row stands until the unit's next change, the key's being alive
//   until a key may have gone.
// - lookup: inside a unit, the last subkeys found or made by name, with their
//   epochs until the next change, their rows until a key may have gone.
// - stepped: inside a unit, keys whose epoch was stepped for a key made below
//   them while no epoch was read since and no key may have gone: whoever
//   keeps an epoch of such a key keeps one from before the step, so another
//   key made below it needs no step again.
// - first new: inside a unit, the first row id of a key made in it (row ids
//   only grow): a walk that creates tries the insertion first below such a
//   key, whose subkeys are most likely still to be made.
//
// With the checking build (VELKOR_REGISTRY_CACHE_CHECK), the registry
// recomputes every answer it takes from here from the database and aborts
// on a difference (Mismatch).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::posix {

class RegistryCache {
 public:
  enum Which { kCursor, kList, kAlive, kLookup, kStepped, kFirstNew, kCount };

#ifdef VELKOR_REGISTRY_CACHE_CHECK
  static constexpr bool kChecking = true;
#else
  static constexpr bool kChecking = false;
#endif

  // Where an enumeration on a handle stopped: the entry at index, as of epoch.
  struct Cursor {
    bool valid = false;
    uint32_t index = 0;
    int64_t epoch = 0;
    uint64_t rollbacks = 0;
    std::string name;
    std::string fold;  // subkeys: the entry's fold
    int64_t id = 0;    // values: the entry's row id
  };

  // A key's subkeys in the registry's order, as one statement of a unit
  // listed them.
  struct SubkeyList {
    struct Entry {
      size_t offset;  // of the name in names
      size_t length;
      int64_t id;
      int64_t epoch;
    };
    uint64_t unit = 0;  // 0: none
    uint64_t changes = 0;
    std::string names;  // one after another, each with its terminator
    std::vector<Entry> entries;
    size_t longest = 0;
    size_t next = 0;  // the entry an opening by name looks at first
  };

  // A key's row as last found alive.
  struct AliveRow {
    uint64_t unit = 0;  // 0: none
    uint64_t changes = 0;
    uint64_t removals = 0;
    int64_t epoch = 0;  // -1: not known
    int64_t parent = 0;
  };

  // What a handle keeps.
  struct OfHandle {
    Cursor subkeys;
    Cursor values;
    SubkeyList list;
    AliveRow alive;
    void Forget() {
      subkeys.valid = false;
      values.valid = false;
      list.unit = 0;
      alive.unit = 0;
    }
  };

  RegistryCache();

  // Switches: every cache is on unless VELKOR_REGISTRY_CACHE says otherwise;
  // tests switch them with Switch.
  bool On(Which which) const {
    return on_[which];
  }
  void Switch(Which which, bool on) {
    on_[which] = on;
  }
  void SwitchAll(bool on);
  // Switches from the environment again.
  void FromEnvironment();

  // Events.
  void UnitBegun();
  void UnitEnded(bool committed);
  void Changed() {
    ++changes_;
  }
  void Removed() {
    ++removals_;
  }
  void EpochRead() {
    if (!rechecking_)
      ++epochReads_;
  }

  // For the scope, the checking build's own statements are no event.
  class Recheck {
   public:
    explicit Recheck(RegistryCache &cache) : cache_(cache) { ++cache_.rechecking_; }
    ~Recheck() { --cache_.rechecking_; }
    Recheck(const Recheck &) = delete;
    Recheck &operator=(const Recheck &) = delete;

   private:
    RegistryCache &cache_;
  };
  // The connection closed: nothing kept of it stands.
  void Closed() {
    ++rollbacks_;
  }

  // The number of the unit open, 0 when none.
  uint64_t OpenUnit() const {
    return inUnit_ ? unit_ : 0;
  }
  bool InUnit() const {
    return inUnit_;
  }

  // cursor: whether the cursor stands at index, or at the entry before it,
  // for the key's epoch; Keep records where it now stands.
  bool CursorAt(const Cursor &cursor, uint32_t index, int64_t epoch) const {
    return CursorStands(cursor, epoch) && cursor.index == index;
  }
  bool CursorBefore(const Cursor &cursor, uint32_t index, int64_t epoch) const {
    return CursorStands(cursor, epoch) && cursor.index + 1 == index;
  }
  void KeepCursor(Cursor *cursor, uint32_t index, int64_t epoch) const;

  // list: whether the list stands; Listing before a list is filled, Listed
  // once it is whole.
  bool Listed(const SubkeyList &list) const {
    return on_[kList] && inUnit_ && list.unit == unit_ && list.changes == changes_;
  }
  void Listing(SubkeyList *list) const;
  void KeepList(SubkeyList *list) const;

  // alive: the key's parent and epoch when its row stands (epochUsed: the
  // caller looks at the epoch, which must then be current).
  bool RecallAlive(const AliveRow &row, bool epochUsed, int64_t *epoch, int64_t *parent) const;
  // Keeps the row as found now; afterChange: as it is once the call making
  // its change ends (epoch -1 then: not known).
  void KeepAlive(AliveRow *row, int64_t epoch, int64_t parent, bool afterChange = false) const;

  // lookup: the subkey of parent whose name folds to fold, with its epoch
  // unless anyEpoch (*epoch is then not to be used).
  bool RecallSubkey(int64_t parent, const std::string &fold, bool anyEpoch, int64_t *child,
                    int64_t *epoch) const;
  void KeepSubkey(int64_t parent, const std::string &fold, int64_t child, int64_t epoch);

  // stepped: whether a key made below id needs no step of its epoch.
  bool StepStands(int64_t id) const;
  void KeepStep(int64_t id);

  // The first row id of a key made in this unit: nextId reads the row id the
  // next key made will get (INT64_MAX when unknown), once per unit, before
  // the unit makes its first key. Not a cache: a unit taken back gives its
  // row ids again, and the handles on keys it made must die with it.
  template <typename NextId>
  void BeforeCreation(NextId nextId) {
    if (inUnit_ && firstNewUnit_ != unit_) {
      firstNewUnit_ = unit_;
      firstNewId_ = nextId();
    }
  }
  // The first row id of a key made in the unit open, INT64_MAX when none
  // was made.
  int64_t FirstNewId() const {
    return inUnit_ && firstNewUnit_ == unit_ ? firstNewId_ : INT64_MAX;
  }
  // first new: whether key id was made in this unit, once BeforeCreation.
  bool MadeInUnit(int64_t id) const {
    return on_[kFirstNew] && id >= FirstNewId();
  }

  // Checking build: aborts with what differed between a kept answer and the
  // database's.
  [[noreturn]] static void Mismatch(const char *what);

 private:
  bool CursorStands(const Cursor &cursor, int64_t epoch) const {
    return on_[kCursor] && cursor.valid && cursor.epoch == epoch && cursor.rollbacks == rollbacks_;
  }

  // The last size entries kept, the oldest replaced first.
  template <typename Entry, int size>
  struct Ring {
    void Add(Entry entry) {
      entries[next] = std::move(entry);
      next = (next + 1) % size;
    }
    Entry entries[size];
    int next = 0;
  };
  struct Lookup {
    uint64_t unit = 0;
    uint64_t changes = 0;
    uint64_t removals = 0;
    int64_t parent = 0;
    std::string fold;
    int64_t child = 0;
    int64_t epoch = 0;
  };
  struct Stepped {
    uint64_t unit = 0;
    uint64_t removals = 0;
    uint64_t epochReads = 0;
    int64_t id = 0;
  };

  bool on_[kCount];
  int rechecking_ = 0;
  bool inUnit_ = false;
  uint64_t unit_ = 0;        // grows with each unit begun
  uint64_t changes_ = 0;     // grows with each registry call that may write
  uint64_t removals_ = 0;    // grows whenever keys may have gone
  uint64_t epochReads_ = 0;  // grows with each look at epochs in the database
  uint64_t rollbacks_ = 0;   // grows with each unit taken back, and each close
  Ring<Lookup, 8> lookups_;
  Ring<Stepped, 4> stepped_;
  uint64_t firstNewUnit_ = 0;
  int64_t firstNewId_ = 0;
};

}  // namespace plat::posix
