#include "tool/system/process.h"

#include "frame/client.h"
#include "tool/system/os.h"

namespace tool {

bool AttachLibrary() {
  return client::Attach(ProgramModule());
}

void DetachLibrary() {
  client::Detach();
}

}  // namespace tool
