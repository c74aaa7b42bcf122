// The library's load state: the load count and the process-wide catalogue
// objects, created in order at the first attach and destroyed in the same
// order at the last detach. This is the library's top: it knows every
// catalogue, and nothing includes it but its tests.
#pragma once
#include <cstdint>
#include <new>

#include "platform/memory.h"
#include "platform/module.h"

namespace frame {

// One object of the attach sequence.
struct CatalogueStep {
  bool (*create)();
  void (*destroy)();
};

// Creates each step's object in order; when one fails, destroys those made
// before it, in the same order, and returns false.
bool CreateAll(const CatalogueStep *steps, int count);
void DestroyAll(const CatalogueStep *steps, int count);

// A step that keeps a T, allocated from the platform and made from args,
// in *slot (the catalogue's own pointer to its object).
template <class T, T **slot, auto... args>
constexpr CatalogueStep ObjectStep() {
  return CatalogueStep{[] {
                         void *memory = plat::ObjectAlloc(sizeof(T));
                         if (!memory)
                           return false;
                         *slot = new (memory) T(args...);
                         return true;
                       },
                       [] {
                         if (*slot) {
                           (*slot)->~T();
                           plat::ObjectFree(*slot);
                           *slot = nullptr;
                         }
                       }};
}

// Process attach and detach. Return 1, or 0 when the load is refused.
int ProcessAttach(plat::ModuleHandle module);
int ProcessDetach();
// Process attachments not yet followed by a detachment.
int32_t LoadCount();

}  // namespace frame
