// Keys and values below the desktop root as the tests make and read them,
// through the store.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace testsupport {

// The creator number of a four-character text, by the exported conversion.
uint32_t CreatorOf(const char *text);

// A conduit: a key that holds the value "Creator".
void MakeConduit(const std::string &section, const char *creator);

// The "Creator" of section, or 0 when it has none.
uint32_t CreatorAt(const std::string &section);

// A key that is no conduit: it holds one unrelated value.
void MakeKey(const std::string &section);

// A key without values; nullptr makes the desktop root itself.
void MakeEmptyKey(const char *section);

// A key named leaf below section, made in two steps so that its whole path
// may pass the store's limit.
void MakeKeyBelow(const std::string &section, const std::string &leaf);

bool KeyExists(const char *section);

// Deletes parent\path with everything below it, through the registry service.
void DeleteTree(plat::RegKey parent, const char *path);

// The text value name of section: "<missing>" when there is none, "<not a
// text>" when it is a number, "<error n>" for any other store result.
std::string StoredText(const std::string &section, const char *name);

// Every key path below the desktop root with its number of values, in walk
// order: what a call that must write nothing has to leave as it was.
std::vector<std::string> RegistryListing();

}  // namespace testsupport
