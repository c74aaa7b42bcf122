// The table of numbered keys: the scan, the lookups, the choice of a new
// key's number and the removal of an entry's key.
#include "catalogue/table.h"

#include <cstring>
#include <string>

#include "base/creator_id.h"
#include "catalogue/numbers.h"
#include "catalogue/view.h"
#include "store/key.h"
#include "store/store.h"
#include "text/key_names.h"
#include "text/text_buffer.h"

namespace catalogue {
namespace {

// Key paths are taken from the walk as KeyPathByIndex would give them into
// a name buffer of this size.
constexpr int32_t kPathCapacity = store::kNameBufferSize;

// Numbers a new key may take, per prefix.
constexpr int32_t kKeyNumbers = 100;

// The step of a pass for one key whose path has the pass's prefix: a key
// with a readable, non-zero identifier updates that identifier's entry or
// appends a new one while there is room.
void TakeKey(const char *path, int32_t length, int32_t idResult, uint32_t creator, int32_t kind,
             Entry *entries, int32_t *n, int32_t capacity) {
  if (idResult != store::STORE_OK || creator == 0)
    return;
  int32_t position = Table::FindIn(creator, entries, *n);
  const bool fits = length < kKeyPathSize;
  const bool isNew = position < 0;
  if (isNew) {
    if (*n >= capacity)
      return;
    position = (*n)++;
    // A new entry never keeps a path of an earlier scan: a path too long
    // for the field leaves it empty, which the store refuses as a section.
    if (!fits)
      entries[position].keyPath[0] = '\0';
  }
  Entry &entry = entries[position];
  entry.creator = creator;
  entry.position = position;
  // The kind goes with the path: a later key whose path the field cannot
  // hold leaves the entry as the earlier key made it.
  if (fits || isNew)
    entry.kind = kind;
  if (fits)
    std::memcpy(entry.keyPath, path, static_cast<size_t>(length) + 1);
}

// Reads the identifiers of a scan's keys, each key opened below a root
// opened once; while the root cannot be opened, each read opens it again,
// as a read by the key's path does.
class IdReader {
 public:
  explicit IdReader(const char *idValue) : idValue_(idValue) {}

  // The store's result, as ReadDword by the key's path gives it.
  int32_t Read(const char *path, uint32_t *id) {
    if (!store::IsValidName(path))
      return store::STORE_ERR_INVALID_SECTION;
    if (!root_.IsOpen() && root_.OpenRoot() != plat::kOk)
      return store::ReadDword(path, idValue_, id, 0);
    store::Key key;
    const long rc = key.Open(root_, path);
    if (rc == plat::kNotFound) {
      *id = 0;
      return store::STORE_OK;
    }
    if (rc != plat::kOk)
      return store::STORE_ERR_REGISTRY;
    return key.ReadDword(idValue_, id, 0);
  }

 private:
  const char *idValue_;
  store::Key root_;
};

// The one scan: the passes of the layout in turn, each over the keys of
// its prefix in the order the source gives them. source(prefix, take)
// calls take(path, length, idResult, id) for each.
template <class Source>
int32_t ScanKeys(const Layout &layout, Entry *entries, int32_t capacity, Source source) {
  int32_t n = 0;
  for (int32_t pass = 0; pass < layout.prefixCount; ++pass) {
    const Prefix &prefix = layout.prefixes[pass];
    source(prefix.text, [&](const char *path, int32_t length, int32_t idResult, uint32_t id) {
      TakeKey(path, length, idResult, id, prefix.kind, entries, &n, capacity);
    });
  }
  return n;
}

// The keys of a view, each identifier read once.
auto FromView(View &view, IdReader &reader) {
  return [&view, &reader](const char *prefix, auto take) {
    for (size_t i = 0; i < view.keys.size(); ++i) {
      const std::string &path = view.keys[i].path;
      if (!text::HasPrefixNoCase(path.c_str(), prefix))
        continue;
      uint32_t id = 0;
      const int32_t rc = view.ReadId(
          i, &id, [&reader](const char *keyPath, uint32_t *read) { return reader.Read(keyPath, read); });
      take(path.c_str(), static_cast<int32_t>(path.size()), rc, id);
    }
  };
}

// The keys of a walk of their own for each pass, for when no view has room.
auto FromWalks(IdReader &reader) {
  return [&reader](const char *prefix, auto take) {
    store::ForEachKeyPath(kPathCapacity, [&](const char *keyPath, int32_t length) {
      if (text::HasPrefixNoCase(keyPath, prefix)) {
        uint32_t id = 0;
        const int32_t rc = reader.Read(keyPath, &id);
        take(keyPath, length, rc, id);
      }
      return true;
    });
  };
}

// Whether the view holds every key a scan of the layout meets.
bool HoldsLayout(const Layout &layout) {
  for (int32_t pass = 0; pass < layout.prefixCount; ++pass)
    if (!View::Holds(layout.prefixes[pass].text))
      return false;
  return true;
}

}  // namespace

// Every operation scans before it reads the table: one made empty cannot
// be told from one scanned as it was made.
Table::Table(const Layout *layout) : entries(), count(0), layout_(layout) {
  for (int32_t pass = 0; pass < layout_->prefixCount; ++pass)
    View::Hold(layout_->prefixes[pass].text, layout_->idValue);
}

int32_t Table::Scan(Entry *into, int32_t capacity) const {
  if (capacity < 0)
    capacity = 0;
  IdReader reader(layout_->idValue);
  if (HoldsLayout(*layout_))
    if (View *view = View::Current())
      return ScanKeys(*layout_, into, capacity, FromView(*view, reader));
  return ScanKeys(*layout_, into, capacity, FromWalks(reader));
}

int32_t Table::Rescan() {
  count = Scan(entries, kMaxEntries);
  return count;
}

int32_t Table::Find(uint32_t id) const {
  return FindIn(id, entries, count);
}

int32_t Table::Find(const char *creatorText) const {
  return FindIn(creatorText, entries, count);
}

int32_t Table::FindIn(uint32_t id, const Entry *entries, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (entries[i].creator == id)
      return i;
  return ERR_NOT_FOUND;
}

int32_t Table::FindIn(const char *creatorText, const Entry *entries, int32_t n) {
  uint32_t creator = 0;
  if (base::TextToCreatorId(creatorText, &creator) != 0)
    return ERR_INVALID_CREATOR_ID;
  return FindIn(creator, entries, n);
}

int32_t Table::ScanAndFind(Entry *into, uint32_t id, int32_t *scanned) const {
  const int32_t n = Scan(into, kMaxEntries);
  if (scanned)
    *scanned = n;
  return FindIn(id, into, n);
}

int32_t Table::ScanAndFind(Entry *into, const char *creatorText, int32_t *scanned) const {
  uint32_t creator = 0;
  const bool isCreator = base::TextToCreatorId(creatorText, &creator) == 0;
  const int32_t position = ScanAndFind(into, creator, scanned);
  return isCreator ? position : ERR_INVALID_CREATOR_ID;
}

int32_t Table::CheckNew(const char *creatorText) const {
  const int32_t found = Find(creatorText);
  if (found == ERR_INVALID_CREATOR_ID)
    return found;
  return found >= 0 ? ERR_CREATOR_ALREADY_INSTALLED : 0;
}

int32_t Table::CheckPosition(int32_t position, Entry *into, int32_t capacity) const {
  const int32_t n = Scan(into, capacity);
  return position >= 0 && position < n ? 0 : ERR_INDEX_OUT_OF_RANGE;
}

int32_t Table::InRange(int32_t position) const {
  return position >= 0 && position < count ? 0 : ERR_INDEX_OUT_OF_RANGE;
}

int32_t Table::FreeNumber(const TextBuffer &prefix) {
  bool used[kKeyNumbers] = {};
  bool copied = true;
  TextBuffer path;
  auto take = [&](const char *keyPath, int32_t length) {
    path.Empty();
    path.SetString(keyPath);
    if (path.GetLength() != length) {
      copied = false;
      return false;
    }
    if (text::HasPrefixNoCase(path, prefix)) {
      const int32_t number = text::TrailingNumber(path, prefix.Length());
      if (number >= 0 && number < kKeyNumbers)
        used[number] = true;
    }
    return true;
  };
  // A view holds every key of its prefixes, in the walk's order.
  View *view = prefix.text && View::Holds(prefix.text) ? View::Current() : nullptr;
  int32_t rc = store::STORE_OK;
  if (view) {
    for (const View::Key &key : view->keys)
      if (!take(key.path.c_str(), static_cast<int32_t>(key.path.size())))
        break;
    rc = view->walkResult;
  } else {
    rc = store::ForEachKeyPath(store::kNameBufferSize, take);
  }
  // A key that was not looked at may hold any number: no choice is safe.
  if (!copied)
    return ERR_OUT_OF_MEMORY;
  if (rc != store::STORE_OK)
    return ERR_REGISTRY_ACCESS;
  return LowestFreeNumber(used, kKeyNumbers);
}

int32_t Table::NewKey(const char *prefixText, int32_t scanned, TextBuffer *keyName) {
  // A full scan may have passed over the very entry being added.
  if (scanned >= kMaxEntries)
    return ERR_UNABLE_TO_INSTALL;
  const TextBuffer prefix(prefixText);
  if (prefix.Length() != static_cast<int32_t>(std::strlen(prefixText)))
    return ERR_OUT_OF_MEMORY;
  const int32_t number = FreeNumber(prefix);
  if (number < 0)
    return number;
  if (!text::NumberedName(keyName, prefixText, number))
    return ERR_OUT_OF_MEMORY;
  return 0;
}

int32_t Table::AddKey(const char *keyName, uint32_t id, int32_t (*fill)(void *context, store::Key &key),
                      void *context) const {
  if (!store::IsValidName(keyName))
    return store::STORE_ERR_INVALID_SECTION;
  View::Addition addition(keyName);
  store::Key root;
  store::Key key;
  int32_t rc = store::STORE_ERR_REGISTRY;
  if (store::CreateSection(keyName, &root, &key) == plat::kOk) {
    key.KeepWhenWritesFail();
    rc = fill(context, key);
    if (rc == store::STORE_OK)
      rc = key.WriteNewDword(layout_->idValue, id);
    if (rc != store::STORE_OK && key.Made())
      key.Remove();
  }
  addition.Done(rc);
  return rc;
}

namespace {

// Deletes the key at keyPath, its identifying value first (a failure of
// that deletion is not reported: the tree's deletion takes the value too):
// the store's result, as DeleteKeyOrValue gives it for the key.
int32_t RemoveKey(const char *keyPath, const char *idValue) {
  if (!store::IsValidName(keyPath))
    return store::STORE_ERR_INVALID_SECTION;
  store::Key root;
  store::Key key;
  const long rc = store::OpenSection(keyPath, &root, &key);
  if (rc == plat::kNotFound)
    return store::STORE_OK;
  if (rc != plat::kOk)
    return store::STORE_ERR_REGISTRY;
  key.DeleteValue(idValue);
  return key.DeleteTree();
}

}  // namespace

int32_t Table::Remove(const Entry &entry) const {
  View::Removal removal(entry.keyPath);
  const int32_t rc = RemoveKey(entry.keyPath, layout_->idValue);
  removal.Done(rc);
  return rc == store::STORE_OK ? 0 : ERR_UNABLE_TO_DELETE;
}

int32_t Table::ListCreators(const Entry *entries, int32_t n, CreatorListRecord *list, int32_t *count) {
  const int32_t capacity = *count;
  *count = n;
  if (capacity < n)
    return ERR_BUFFER_TOO_SMALL;
  const int32_t textSize = sizeof list[0].creatorText;
  for (int32_t i = 0; i < n; ++i) {
    // A creator with a zero byte has no text form: that record's text stays.
    base::CreatorIdToText(entries[i].creator, list[i].creatorText, &textSize);
    list[i].kind = entries[i].kind;
  }
  return 0;
}

}  // namespace catalogue
