// The keys the catalogues read, as one walk of the tree below the desktop
// root met them: every key whose path begins with a prefix of a table, in
// the walk's order, with the identifier each holds once it was read. It is
// kept and reused while it is provably current: inside one unit until the
// unit writes a key or an identifying value (its own removal or addition of
// a catalogue key is made in it in place), and from one unit to the next
// while the hive's mark proves that nobody wrote to the hive. No proof, no
// reuse: what it gives is always what a fresh walk would.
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

  // The view of the hive as it is now: kept, or taken from a walk. nullptr
  // outside a unit, when the cache is off, or without memory: the caller
  // walks the tree itself.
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

  // Reads the identifier of keys[i], named idValue, once.
  int32_t ReadId(size_t i, const char *idValue, uint32_t *id);

  // Turns the kept views off or on (on by default), for the tests that
  // hold them against fresh walks.
  static void Enable(bool on);

  std::vector<Key> keys;
  int32_t walkResult = 0;  // the store's result of the walk
};

}  // namespace catalogue
