// The tables of conduits and of UI modules: the keys their catalogues read
// and make, which the restore makes too.
#pragma once
#include <cstdint>

#include "catalogue/table.h"
#include "catalogue/values.h"

namespace catalogue {

// Conduit keys below the desktop root: a prefix followed by a number; the
// prefix gives the conduit's kind.
constexpr int32_t kKindComponent = 0;
constexpr int32_t kKindApplication = 1;
constexpr char kComponentPrefix[] = "Component";
constexpr char kApplicationPrefix[] = "Application";

// The conduit table: every "Component" key, then every "Application" key,
// holding a non-zero "Creator".
constexpr Layout kConduitLayout = {
    {{kComponentPrefix, kKindComponent}, {kApplicationPrefix, kKindApplication}}, 2, kCreatorValue};

// UI module keys below the desktop root: the prefix followed by a number.
constexpr char kUiModulePrefix[] = "UiModule";
// The kind of every UI module entry.
constexpr int32_t kKindUiModule = 1;

// The UI module table: every key whose path begins with "UiModule" (case
// ignored, any depth) and holds a non-zero "Creator".
constexpr Layout kUiModuleLayout = {{{kUiModulePrefix, kKindUiModule}}, 1, kCreatorValue};

}  // namespace catalogue
