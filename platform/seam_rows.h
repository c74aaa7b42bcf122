// The seam's calls are listed once, one row a call, in a file per service
// (registry_calls.inc, memory_calls.inc, call_calls.inc, files_calls.inc):
//
//   VELKOR_SEAM(result, name, (parameters), (arguments), fault, count)
//
// From the rows come the plat:: declarations (each service's header), the
// platform's own implementations' declarations (impl.h) and the forwarders
// in front of them with their fault points (plain functions written into
// the build tree by cmake/SeamForwarders.cmake, included by seam.cpp).
// fault is NONE,
// CALL(op) (the call fails with the planned error), PATH(op, key, path)
// (also by the path of key\path), MEMORY(op) (the call gives nullptr),
// UNIT_END (the outermost unit's end fails as a failed commit) or PLANTED_NAME(buffer, size) (a
// planted module file name); count is AS_IS, KEY_OPENED(parent, path, key)
// or KEY_CLOSED(key) (the test build counts the keys left open and keeps
// their paths) or UNIT_BEGUN (and the depth of units), or, for the calls
// that may write, KEY_MADE(parent, path, key, created), KEY_DELETED or
// VALUE_WRITTEN(name) (every build counts the writes, for the scans kept:
// platform/proof.h).
#pragma once

// A row as a declaration.
#define VELKOR_SEAM_DECLARATION(result, name, parameters, ...) result name parameters;
