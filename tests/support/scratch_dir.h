// A directory of its own below /tmp, removed with all it holds at the end of
// the scope. Native tests only.
#pragma once
#include <cstdlib>
#include <string>

namespace testsupport {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/velkor-test-XXXXXX";
    const char *dir = mkdtemp(pattern);
    path_ = dir ? dir : "";
  }
  ~ScratchDir() {
    if (!path_.empty() && std::system(("rm -rf '" + path_ + "'").c_str()) != 0) {
    }
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace testsupport
