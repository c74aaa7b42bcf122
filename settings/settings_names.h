// The names the sync manager's settings use in the registry.
#pragma once
#include "numbered/shared_keys.h"

namespace settings {

// Keys below the desktop root.
using numbered::kCoreKey;
using numbered::kManagerKey;

// Values of the manager's key.
constexpr char kDirectPortValue[] = "DirectComPort";
constexpr char kModemPortValue[] = "ModemComPort";
constexpr char kBackupConduitValue[] = "BackupConduit";
constexpr char kPcIdentifierValue[] = "PCIdentifier";
// A notifier module's value: the prefix followed by a number.
constexpr char kNotifierPrefix[] = "Notifier";
// Values of the core key.
constexpr char kCorePathValue[] = "Path";
constexpr char kManagerPathValue[] = "ZentrelPath";

}  // namespace settings
