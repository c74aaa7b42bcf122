#include "support/scoped_env.h"

#include <cstdlib>

namespace testsupport {
namespace {

void SetVariable(const std::string &name, const char *value) {
#ifdef _WIN32
  // The C run-time's own environment, which getenv reads; "NAME=" clears it.
  _putenv((name + "=" + (value ? value : "")).c_str());
#else
  if (value)
    setenv(name.c_str(), value, 1);
  else
    unsetenv(name.c_str());
#endif
}

}  // namespace

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name) {
  if (const char *old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  SetVariable(name_, value);
}

ScopedEnv::~ScopedEnv() {
  SetVariable(name_, had_ ? old_.c_str() : nullptr);
}

}  // namespace testsupport
