// The seven texts of a conduit information record: the value each comes
// from and the header field that holds its offset.
#pragma once
#include <cstdint>

#include "conduits/conduit_names.h"
#include "include/velkor.h"

namespace conduits {

// Header bytes before the text area.
constexpr int32_t kRecordHeaderSize = static_cast<int32_t>(sizeof(ConduitInfoRecord));

// In the order the texts are placed in a built record.
enum RecordText {
  kTextConduit,
  kTextDirectory,
  kTextFile,
  kTextRemote,
  kTextUser,
  kTextName,
  kTextInfo,
  kTextCount
};

struct RecordTextField {
  const char *valueName;
  int32_t ConduitInfoRecord::*offset;
};

constexpr RecordTextField kRecordTexts[kTextCount] = {
    {kConduitValue, &ConduitInfoRecord::conduitOffset},
    {kDirectoryValue, &ConduitInfoRecord::directoryOffset},
    {kFileValue, &ConduitInfoRecord::fileOffset},
    {kRemoteValue, &ConduitInfoRecord::remoteOffset},
    {kUserValue, &ConduitInfoRecord::userOffset},
    {kNameValue, &ConduitInfoRecord::nameOffset},
    {kInfoValue, &ConduitInfoRecord::infoOffset},
};

}  // namespace conduits
