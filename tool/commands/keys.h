// What the key and value commands share with the others.
#pragma once
#include <string>

namespace tool {

// A KEY argument in the code page, checked against the registry's limits;
// "" or "\" is the desktop root itself where rootAllowed.
std::string KeyArgument(const std::string &key, bool rootAllowed);
// The whole of a file, or of standard input for "-".
std::string ReadInput(const std::string &file);

}  // namespace tool
