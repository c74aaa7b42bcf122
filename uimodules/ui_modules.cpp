// The UI module table, and the installation and removal of UI modules.
#include "uimodules/ui_modules.h"

#include "base/creator_id.h"
#include "catalogue/values.h"
#include "include/velkor.h"
#include "store/store.h"
#include "text/text_buffer.h"
#include "uimodules/ui_names.h"

namespace uimodules {

Table *table = nullptr;

int32_t InstallCreator(Table &table, const char *creatorText) {
  // CheckNew and NewKey rely on the scanned table, so the scan comes first; an old one could miss
  // a creator added since.
  table.Rescan();
  if (int32_t rc = table.CheckNew(creatorText))
    return rc;
  TextBuffer keyName;
  if (int32_t rc = Table::NewKey(kUiModulePrefix, table.count, &keyName))
    return rc;
  uint32_t id = 0;
  // The result is not looked at because CheckNew has already turned away a text that is no
  // creator.
  base::TextToCreatorId(creatorText, &id);
  return store::MapStoreResult(table.WriteNewKey(keyName.text, id));
}

int32_t RemoveCreator(Table &table, const char *creatorText) {
  table.Rescan();
  const int32_t position = table.Find(creatorText);
  if (position < 0)
    return ERR_INVALID_CREATOR_ID;
  return table.Remove(table.entries[position]);
}

int32_t SetCreatorText(const char *creator, const char *valueName, const char *text) {
  return OnCreator(creator, catalogue::WriteText(valueName, text));
}

int32_t GetCreatorText(const char *creator, const char *valueName, char *buffer, int32_t *size,
                       const char *defaultText) {
  // Tested before the lookup, so a null pointer is reported even for an unknown creator.
  if (!buffer || !size)
    return ERR_INVALID_POINTER;
  return OnCreator(creator, catalogue::ReadText(valueName, buffer, size, defaultText));
}

}  // namespace uimodules
