// The keys the catalogues read, as one walk of the tree below the desktop
// root met them: every key whose path begins with a prefix of a table, in
// the walk's order, with the identifier each holds once it was read. Every
// scan reads its keys from a view: the kept one while it is provably
// current, else one walked for that scan.
//
// The kept view stands inside one unit until the unit writes a key or an
// identifying value (its own removal or addition of a catalogue key is made
// in it in place), and from one unit to the next while the hive's mark
// (platform/proof.h) is unchanged and every key or identifying value this
// process wrote since was made in it in place. A walk that failed, a unit
// taken back, a planned fault, a change of code page or of the prefixes
// held: a new walk. No proof, no reuse: what it gives is always what a
// fresh walk would.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace catalogue {

class View {
 public:
  struct Key {
    std::string path;  // as the walk gives it
    bool idRead = false;
    int32_t idResult = 0;  // the store's result of reading the identifier
    uint32_t id = 0;
  };

  // Makes the keys of prefix, identified by the value idValue, part of
  // every view taken from now on.
  static void Hold(const char *prefix, const char *idValue);
  // Whether the keys of prefix are part of the view.
  static bool Holds(const char *prefix);

  // The view of the hive as it is now: the kept one, or one walked now
  // (inside a unit with the cache on, kept from then on). nullptr without
  // memory for its keys: the caller walks the tree itself.
  static View *Current();

  // A key of the view and all below it deleted by the unit: taken out of a
  // view that was current just before. keyPath is the path as the walk
  // gave it; the store's result of the deletion says whether it went. (The
  // walk hands out each key's subkeys as one block when it enters the key:
  // the keys below one are not next to it.)
  struct Removal {
    explicit Removal(const char *keyPath);
    void Done(int32_t storeResult);

   private:
    const char *keyPath_;
    View *view_;
  };

  // A key made by the unit directly below the root, with no subkeys: put
  // in its place in a view that was current just before, when that place
  // is certain (every name it is ordered against, and its own, made of
  // characters that the registry orders alike in either letter case).
  // Made around all the writes that make the key; the store's result of
  // the last, its identifier's, says whether it is there. (After a failure
  // the writes that did go show in the next proof, as ever.)
  struct Addition {
    explicit Addition(const char *keyName);
    void Done(int32_t storeResult);

   private:
    const char *keyName_;
    View *view_;
  };

  // Reads the identifier of keys[i], named idValue, once: a result that
  // says only that the registry failed is read again next time.
  int32_t ReadId(size_t i, const char *idValue, uint32_t *id);
  // The same with read(path, id), which gives the store's result of
  // reading the identifier of the key at path.
  template <class Read>
  int32_t ReadId(size_t i, uint32_t *id, Read read) {
    Key &key = keys[i];
    if (!key.idRead) {
      uint32_t value = 0;
      const int32_t rc = read(key.path.c_str(), &value);
      if (!Keep(rc)) {
        *id = value;
        return rc;
      }
      key.idRead = true;
      key.idResult = rc;
      key.id = value;
    }
    *id = key.id;
    return key.idResult;
  }

  // Turns the kept view off or on (on by default, unless the build's
  // VELKOR_VIEW_OFF says otherwise): off, every scan walks.
  static void Enable(bool on);
  // Whether each answer of the kept view is held against a fresh walk,
  // aborting on a difference (the build option VELKOR_CHECK_VIEW; tests may
  // turn it on or off).
  static bool Checking();
  static void Check(bool on);
  // Walks taken for views so far, for benchmarks and tests.
  static uint64_t Walks();

  std::vector<Key> keys;
  int32_t walkResult = 0;  // the store's result of the walk

 private:
  // Whether a read's result is the key's own: a registry that failed may
  // not fail again, and no fresh read would keep it.
  static bool Keep(int32_t readResult);
};

}  // namespace catalogue
