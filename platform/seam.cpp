// The platform seam: every registry, memory, unit and file call of the
// library passes here, one forwarder for each row of the seam's calls. The
// test build (VELKOR_FAULTS) lets planned faults through first, and may name
// another file as the library's own.
#include "platform/impl.h"

#include <atomic>

#include "platform/proof.h"

#ifdef VELKOR_FAULTS
#include "platform/faults.h"
#endif

namespace plat {
namespace {

#ifdef VELKOR_FAULTS
thread_local int unitDepth = 0;  // units begun and not ended on this thread

// A unit begun counts towards the depth.
long UnitBegun(long rc) {
  if (rc == kOk)
    ++unitDepth;
  return rc;
}

// A failed end of the outermost unit is a commit that failed: the unit
// ends, and natively what it did is taken back. An inner unit's end only
// joins the outer one.
long FailedUnitEnd() {
  if (--unitDepth != 0)
    return 0;
  const long fault = faults::Check(faults::Op::CallEnd);
  if (fault)
    impl::EndCall(false);
  return fault;
}

// The planted file name of the library's module into buffer, as
// ModuleFileName gives a name.
int32_t PlantedName(const char *planted, char *buffer, int32_t size) {
  int32_t length = 0;
  while (planted[length])
    ++length;
  if (!buffer || length >= size)
    return 0;
  for (int32_t i = 0; i <= length; ++i)
    buffer[i] = planted[i];
  return length;
}
#endif

thread_local int aside = 0;  // checks open on this thread (platform/proof.h)

// The writes made through the seam (platform/proof.h).
std::atomic<uint64_t> keyWrites{0};
std::atomic<uint64_t> watchedWrites{0};
std::atomic<uint64_t> allWrites{0};
constexpr int kMaxWatched = 8;
std::atomic<const char *> watchedNames[kMaxWatched] = {};
std::atomic<int> watchedCount{0};

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a value of this name may be a watched one: equal to one without
// regard to ASCII letter case, or holding a byte beyond ASCII. Until a name
// is given every name is watched.
bool Watched(const char *name) {
  const int count = watchedCount.load();
  if (count == 0 || !name)
    return true;
  for (const char *c = name; *c; ++c)
    if (static_cast<unsigned char>(*c) >= 0x80)
      return true;
  for (int i = 0; i < count; ++i) {
    const char *watched = watchedNames[i].load();
    if (!watched)
      continue;
    size_t at = 0;
    while (name[at] && AsciiUpper(name[at]) == AsciiUpper(watched[at]))
      ++at;
    if (!name[at] && !watched[at])
      return true;
  }
  return false;
}

void ValueWritten(const char *name) {
  ++allWrites;
  if (Watched(name))
    ++watchedWrites;
}

void KeyDeleted() {
  ++allWrites;
  ++keyWrites;
}

// The count of the key a call opened: in the test build, kept with its path.
long CountKeyOpenedHere(long result, RegKey parent, const char *path, RegKey *key) {
#ifdef VELKOR_FAULTS
  return aside ? result : faults::Opening(parent, path, key)(result);
#else
  (void)parent, (void)path, (void)key;
  return result;
#endif
}

// KeyCreate's count: a key made, or possibly made when the call failed or
// does not tell.
struct KeyMade {
  KeyMade(RegKey parent, const char *path, RegKey *key, bool *made)
      : parent(parent), path(path), key(key), created(made) {}
  RegKey parent;
  const char *path;
  RegKey *key;
  bool *const created;
  long operator()(long result) const {
    ++allWrites;
    if (result != kOk || !created || *created)
      ++keyWrites;
    return CountKeyOpenedHere(result, parent, path, key);
  }
};

}  // namespace

Writes WritesMade() {
  Writes writes;
  writes.keys = keyWrites.load();
#ifdef VELKOR_FAULTS
  writes.keys += static_cast<uint64_t>(faults::PlansMade());
#endif
  writes.watched = watchedWrites.load();
  writes.all = allWrites.load();
  return writes;
}

void WatchValueName(const char *name) {
  const int count = watchedCount.load();
  for (int i = 0; i < count; ++i)
    if (watchedNames[i].load() == name)
      return;
  if (count >= kMaxWatched)
    return;
  watchedNames[count].store(name);
  watchedCount.store(count + 1);
}

Aside::Aside() {
  ++aside;
}

Aside::~Aside() {
  --aside;
}

// The fault points, and the counts of keys opened and closed.
#ifdef VELKOR_FAULTS
#define VELKOR_FAULT_CALL(op)                                 \
  if (long fault = aside ? 0 : faults::Check(faults::Op::op)) \
    return fault;
#define VELKOR_FAULT_PATH(op, parent, path)                                 \
  if (long fault = aside ? 0 : faults::Check(faults::Op::op, parent, path)) \
    return fault;
#define VELKOR_FAULT_MEMORY(op)      \
  if (faults::Check(faults::Op::op)) \
    return nullptr;
#define VELKOR_FAULT_PLANTED_NAME(buffer, size)              \
  if (const char *planted = faults::PlantedModuleFileName()) \
    return PlantedName(planted, buffer, size);
#define VELKOR_FAULT_UNIT_END       \
  if (long fault = FailedUnitEnd()) \
    return fault;
// A check's keys are opened and closed aside, uncounted.
template <class Count>
auto UnlessAside(Count count) {
  return [count](long result) { return aside ? result : count(result); };
}
#define VELKOR_COUNT_KEY_OPENED(parent, path, key) UnlessAside(faults::Opening(parent, path, key))
#define VELKOR_COUNT_KEY_CLOSED(key) UnlessAside(faults::Closing(key))
#define VELKOR_COUNT_UNIT_BEGUN(call) UnitBegun(call)
#else
#define VELKOR_FAULT_CALL(op)
#define VELKOR_FAULT_PATH(op, parent, path)
#define VELKOR_FAULT_MEMORY(op)
#define VELKOR_FAULT_PLANTED_NAME(buffer, size)
#define VELKOR_FAULT_UNIT_END
#define VELKOR_COUNT_KEY_OPENED(parent, path, key)
#define VELKOR_COUNT_KEY_CLOSED(key)
#define VELKOR_COUNT_UNIT_BEGUN(call) call
#endif
#define VELKOR_FAULT_NONE
#define VELKOR_COUNT_AS_IS(call) call
#define VELKOR_COUNT_KEY_MADE(parent, path, key, created) KeyMade(parent, path, key, created)
#define VELKOR_COUNT_KEY_DELETED(call) (KeyDeleted(), call)
#define VELKOR_COUNT_VALUE_WRITTEN(name) ValueWritten(name),

// A row as its forwarder. A count with arguments, KEY_OPENED(...), becomes
// what is applied to the call's result (nothing but parentheses without
// faults).
#define VELKOR_SEAM(result, name, parameters, arguments, fault, count)      \
  result name parameters {                                                  \
    VELKOR_FAULT_##fault return VELKOR_COUNT_##count(impl::name arguments); \
  }

#include "platform/call_calls.inc"
#include "platform/files_calls.inc"
#include "platform/memory_calls.inc"
#include "platform/registry_calls.inc"

}  // namespace plat
