#include "tool/commands/restore.h"

#include "frame/client.h"
#include "tool/output/failure.h"
#include "tool/output/progress.h"

namespace tool {

bool RunRestore(int32_t mode, std::vector<std::string> *failures) {
  defaults::RestoreReport report;
  failures->clear();
  Progress progress("restoring", 0);
  if (int32_t rc = client::Restore(mode, &report, progress.Hook()))
    Fail("the factory restore", rc);
  progress.Done();
  if (report.filesUnknown)
    failures->push_back("the sync manager's path could not be read: no application or notifier was touched");
  for (int32_t i = 0; i < report.count; ++i) {
    const defaults::Failure &failure = report.failures[i];
    const char *name = CodeName(failure.result);
    failures->push_back(std::string(failure.call) + " " + failure.subject + ": " + (*name ? name : "code") +
                        " " + std::to_string(failure.result));
  }
  if (report.dropped)
    failures->push_back("and " + std::to_string(report.dropped) + " more");
  return true;
}

}  // namespace tool
