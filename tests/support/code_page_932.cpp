/*
 * Sets VELKOR_CODEPAGE to 932 for a scope and reloads the library's page at both ends.
 */
#include "support/code_page_932.h"

#include "platform/codepage.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

CodePage932::CodePage932() {
#ifdef _WIN32
  available_ = GetACP() == 932;
  if (!available_)
    return;
#endif
  page_.emplace("VELKOR_CODEPAGE", "932");
  plat::ReloadCodePage();
}

CodePage932::~CodePage932() {
  if (!page_)
    return;
  // The setting must end before the reload.
  page_.reset();
  plat::ReloadCodePage();
}

}  // namespace testsupport
