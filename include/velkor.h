/*
 * VELKOR.dll: the desktop's catalogue of synchronisation plug-ins (conduits,
 * UI modules, install conduits, notifiers) and the sync manager's settings,
 * kept in the current user's registry below "Software\Norvale\Orvik Desktop\".
 *
 * Every function returns 0 (or a count, position or kind) on success and a
 * negative error code below on failure; texts are NUL-terminated ANSI strings.
 * A text output takes a pointer to a signed 32-bit size: the buffer's capacity
 * in bytes on entry, the bytes stored or needed (terminator included) on return.
 */
#ifndef VELKOR_H
#define VELKOR_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
/* On 32-bit Windows the callee removes the arguments from the stack, so caller and library must be
   compiled with the same convention. The other targets have no such choice to make, and the macro
   is empty there. */
#define VELKOR_API __stdcall
#else
#define VELKOR_API
#endif

#if defined(_WIN32)
#define VELKOR_DECL
#else
/* Keeps a function visible to callers even when the library is built with hidden symbols as the
   default. */
#define VELKOR_DECL __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
/* Turns off C++ name mangling, so that C and C++ callers link to the same plain names. */
#define VELKOR_EXTERN extern "C"
#else
#define VELKOR_EXTERN extern
#endif

/* Goes in front of a declaration in place of its return type. In C++ on 32-bit Windows,
   VELKOR_FN(int32_t) NmFind(...) becomes extern "C" int32_t __stdcall NmFind(...). */
#define VELKOR_FN(ret) VELKOR_EXTERN VELKOR_DECL ret VELKOR_API

/* No exported function lets an exception out. */
#ifdef __cplusplus
#define VELKOR_NOTHROW noexcept
#else
#define VELKOR_NOTHROW
#endif

/* Public error codes. */
#define ERR_INDEX_OUT_OF_RANGE (-1001)
#define ERR_UNABLE_TO_DELETE (-1002)
#define ERR_NOT_FOUND (-1003)
/* Among others, the result when the install-key prefix cannot be stored in a text buffer. */
#define ERR_OUT_OF_MEMORY (-1004)
#define ERR_CREATOR_ALREADY_INSTALLED (-1005)
#define ERR_REGISTRY_ACCESS (-1006)
/* ImRegister gives this when one of the record's four text fields has no terminating zero inside
   its width. */
#define ERR_UNABLE_TO_INSTALL (-1009)
#define ERR_BUFFER_TOO_SMALL (-1010)
#define ERR_INVALID_VALUE_NAME (-1011)
#define ERR_INVALID_CREATOR_ID (-1012)
/* For the install-conduit functions this covers a null value name as well as a null output
   pointer. */
#define ERR_INVALID_POINTER (-1013)
#define ERR_INVALID_PORT_TYPE (-1016)
#define ERR_NOT_SUPPORTED (-1017)
#define ERR_NAME_TOO_LONG (-1018)
#define ERR_NOTIFIER_ALREADY_REGISTERED (-1019)
/* ImRegisterID gives this for whatever reason the store could not write the ID; the store's own
   error is not passed on. */
#define ERR_UNABLE_TO_WRITE_ID (-1020)
#define ERR_NOTIFIER_NOT_FOUND (-1021)
/* A registration never replaces an entry: an ID found in the freshly scanned table is refused with
   this code. */
#define ERR_INSTALL_ID_IN_USE (-1022)
/* The install ID is 0. ImRegister and ImRegisterID test for it before they look at the table. */
#define ERR_INVALID_INSTALL_ID (-1023)

/* The interface version that VkGetLibVersion returns. */
#define VELKOR_LIB_VERSION 2

/* Handle of a movable global memory block (HGLOBAL). */
typedef void *VkMemHandle;

/* One conduit as VkGetCreatorIDList lists it. */
typedef struct CreatorListRecord {
  /* Compare only up to the zero: the last three bytes keep whatever the caller's memory held, so
     comparing all eight can tell equal creators apart. */
  char creatorText[8]; /* four characters and a zero; bytes 5..7 untouched */
  int32_t kind;        /* 0: "Component" key, 1: "Application" key */
} CreatorListRecord;

/* Header of a conduit description in a movable memory block; the texts
   follow it, each NUL-terminated, at the given offsets from the start. */
typedef struct ConduitInfoRecord {
  int32_t version;   /* 100 in every record the library builds */
  /* Includes the texts behind the header, so it is larger than the 52 bytes of this struct
     whenever a text is present. */
  int32_t totalSize; /* size of the block as allocated */
  int32_t kind;
  char creatorText[8];
  int32_t priority;
  /* This and the following fields are offsets, not pointers, because a movable block may have
     another address each time it is locked. They count from the start of the block: a text right
     behind the header has offset 52, and if it is "abc" it takes 4 bytes, so the next can start at
     56. */
  int32_t conduitOffset; /* -1: absent */
  int32_t directoryOffset;
  int32_t fileOffset;
  int32_t remoteOffset;
  int32_t userOffset;
  int32_t nameOffset;
  int32_t infoOffset;
} ConduitInfoRecord;

/* An install conduit's registration, passed by value to ImRegister. Texts
   are NUL-terminated inside their fields. */
typedef struct InstallConduitRecord {
  /* Holds at most 63 characters, as the terminator needs the last byte; the 256-byte fields hold
     at most 255. ImRegister refuses a text that fills its field without a zero. */
  char directory[64];
  char extensions[256];
  /* The two texts before it take 64 + 256 = 320 bytes, a multiple of four, so the compiler adds no
     padding in front of it. */
  uint32_t mask;
  char module[256];
  uint32_t creatorId; /* the install ID; 0 is refused */
  char name[256];
} InstallConduitRecord;

/* The records hold no pointer and no long: 32- and 64-bit callers lay them
   out alike, with the sizes and offsets checked below. */
#define VELKOR_RECORD_SIZE_CHECK(type, size) \
  typedef char velkor_size_check_##type[(sizeof(type) == (size)) ? 1 : -1]
/* 8 bytes of text and 4 of kind; an array of these records advances by 12 bytes. */
VELKOR_RECORD_SIZE_CHECK(CreatorListRecord, 12);
/* Three numbers (12), the creator text (8), the priority (4) and seven offsets (28) make 52. */
VELKOR_RECORD_SIZE_CHECK(ConduitInfoRecord, 52);
/* 64 + 256 + 4 + 256 + 4 + 256 = 840. ImRegister takes the record by value, so its size is part of
   the calling convention: a caller compiled with another size would pass a different amount of
   stack. */
VELKOR_RECORD_SIZE_CHECK(InstallConduitRecord, 840);
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
#include <stddef.h>
#ifdef __cplusplus
/* C++ and C11 spell the same check differently; older C compilers skip the offset checks and have
   only the size checks above. */
#define VELKOR_STATIC_ASSERT static_assert
#else
#define VELKOR_STATIC_ASSERT _Static_assert
#endif
/* The sizes alone would not notice two fields of equal size changing places; the offsets do.
   Callers compiled separately rely on both, so a field must not be moved or inserted. */
VELKOR_STATIC_ASSERT(offsetof(CreatorListRecord, kind) == 8, "CreatorListRecord layout");
VELKOR_STATIC_ASSERT(offsetof(ConduitInfoRecord, creatorText) == 12, "ConduitInfoRecord layout");
VELKOR_STATIC_ASSERT(offsetof(ConduitInfoRecord, priority) == 20, "ConduitInfoRecord layout");
VELKOR_STATIC_ASSERT(offsetof(ConduitInfoRecord, conduitOffset) == 24, "ConduitInfoRecord layout");
VELKOR_STATIC_ASSERT(offsetof(ConduitInfoRecord, infoOffset) == 48, "ConduitInfoRecord layout");
VELKOR_STATIC_ASSERT(offsetof(InstallConduitRecord, extensions) == 64, "InstallConduitRecord layout");
VELKOR_STATIC_ASSERT(offsetof(InstallConduitRecord, mask) == 320, "InstallConduitRecord layout");
VELKOR_STATIC_ASSERT(offsetof(InstallConduitRecord, module) == 324, "InstallConduitRecord layout");
/* The mask ends at 324 and the module text takes 256 bytes, which puts the ID at 580 and the name
   at 584. */
VELKOR_STATIC_ASSERT(offsetof(InstallConduitRecord, creatorId) == 580, "InstallConduitRecord layout");
VELKOR_STATIC_ASSERT(offsetof(InstallConduitRecord, name) == 584, "InstallConduitRecord layout");
#endif

/* Library */
VELKOR_FN(uint16_t) VkGetLibVersion(void) VELKOR_NOTHROW;

/* Creator identifiers */
VELKOR_FN(int32_t) VkConvertCreatorIDToString(uint32_t creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkConvertStringToCreatorID(const char *text, uint32_t *creator) VELKOR_NOTHROW;

/* Conduit catalogue */
VELKOR_FN(int32_t) VkGetConduitCount(void) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorIDList(CreatorListRecord *list, int32_t *count) VELKOR_NOTHROW;
/* Set size again before each call, because the call overwrites it. A creator text needs 5 bytes
   with its zero; a variable that came back as 5 would offer the next call a buffer of only 5
   bytes, however large it really is. */
VELKOR_FN(int32_t) VkGetConduitCreatorID(int32_t position, char *buffer, int32_t *size) VELKOR_NOTHROW;
/* The kind is the return value itself, so 0 is a valid answer (a "Component" key) and only a
   negative result is an error. */
VELKOR_FN(int32_t) VkGetCreatorType(const char *creator) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorRegPath(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;

VELKOR_FN(int32_t) VkSetCreatorPriority(const char *creator, uint32_t value) VELKOR_NOTHROW;
/* The number comes back through the pointer because it may use all 32 bits: returned directly,
   0xFFFFFC15 could not be told from the error -1003. */
VELKOR_FN(int32_t) VkGetCreatorPriority(const char *creator, uint32_t *value) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorIntegrate(const char *creator, uint32_t value) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorIntegrate(const char *creator, uint32_t *value) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorName(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorName(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorDirectory(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorDirectory(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorRemote(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorRemote(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorUser(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorUser(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorTitle(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorTitle(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorInfo(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorInfo(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorModule(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorModule(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorArgument(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorArgument(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCreatorFile(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCreatorFile(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;

VELKOR_FN(int32_t)
VkSetCreatorValueDword(const char *creator, const char *valueName, uint32_t value) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
VkGetCreatorValueDword(const char *creator, const char *valueName, uint32_t *value,
                       uint32_t defaultValue) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
VkSetCreatorValueString(const char *creator, const char *valueName, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
VkGetCreatorValueString(const char *creator, const char *valueName, char *buffer, int32_t *size,
                        const char *defaultText) VELKOR_NOTHROW;

/* The handle is not a pointer to the record. Lock the block with GlobalLock to reach the
   ConduitInfoRecord at its start, and unlock it after reading. */
VELKOR_FN(int32_t) VkGetConduitByCreator(const char *creator, VkMemHandle *record) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkInstallConduit(VkMemHandle record) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkInstallCreator(const char *creator, int32_t kind) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkRemoveConduitByCreatorID(const char *creator) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkRemoveConduitByName(const char *name) VELKOR_NOTHROW;

/* Sync manager settings; port type 0 is the direct port, 1 the modem port. */
VELKOR_FN(int32_t) VkSetComPort(int32_t portType, const char *port) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetComPort(int32_t portType, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetBackupConduit(const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetBackupConduit(char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetNotifierDll(int32_t number, const char *module) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetNotifierDll(int32_t number, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetPCIdentifier(uint32_t identifier) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetPCIdentifier(uint32_t *identifier) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetCorePath(char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetCorePath(const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkGetZentrelExecPath(char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) VkSetZentrelExecPath(const char *text) VELKOR_NOTHROW;

/* Any value below the desktop root, or below "Zentrel Manager\". */
VELKOR_FN(int32_t) OvSetValueDword(const char *section, const char *valueName, uint32_t value) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
OvGetValueDword(const char *section, const char *valueName, uint32_t *value,
                uint32_t defaultValue) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
OvSetValueString(const char *section, const char *valueName, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
OvGetValueString(const char *section, const char *valueName, char *buffer, int32_t *size,
                 const char *defaultText) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
OvSetZentrelValueDword(const char *subsection, const char *valueName, uint32_t value) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
OvGetZentrelValueDword(const char *subsection, const char *valueName, uint32_t *value,
                       uint32_t defaultValue) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
OvSetZentrelValueString(const char *subsection, const char *valueName, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
OvGetZentrelValueString(const char *subsection, const char *valueName, char *buffer, int32_t *size,
                        const char *defaultText) VELKOR_NOTHROW;

/* Install conduits, each named by its install ID (a creator identifier as a
   32-bit number; 0 is refused). */
VELKOR_FN(int32_t) ImRegister(InstallConduitRecord record) VELKOR_NOTHROW;
/* Makes a new key that holds only the ID. The other values can be added later with the ImSet
   functions, which find the entry by that ID. */
VELKOR_FN(int32_t) ImRegisterID(uint32_t installId) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImUnregisterID(uint32_t installId) VELKOR_NOTHROW;
/* The setters work on an entry that already has the ID, so register it first; they do not create
   one. */
VELKOR_FN(int32_t) ImSetDirectory(uint32_t installId, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImSetExtension(uint32_t installId, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImSetMask(uint32_t installId, uint32_t value) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImSetModule(uint32_t installId, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImSetName(uint32_t installId, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImSetPrerequisites(uint32_t installId, uint32_t value) VELKOR_NOTHROW;
/* For values without a function of their own. A null valueName gives ERR_INVALID_POINTER. */
VELKOR_FN(int32_t) ImSetDWord(uint32_t installId, const char *valueName, uint32_t value) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImSetString(uint32_t installId, const char *valueName, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImGetDirectory(uint32_t installId, char *buffer, int32_t *size) VELKOR_NOTHROW;
/* Differs from the other named text getters in the order of its checks: a bad buffer is reported
   before the ID is looked up, so it hides an unknown ID. */
VELKOR_FN(int32_t) ImGetExtension(uint32_t installId, char *buffer, int32_t *size) VELKOR_NOTHROW;
/* A null value pointer gives ERR_INVALID_POINTER. There is no default to pass; the library
   supplies its own constant to the store's read. */
VELKOR_FN(int32_t) ImGetMask(uint32_t installId, uint32_t *value) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImGetModule(uint32_t installId, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImGetName(uint32_t installId, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) ImGetPrerequisites(uint32_t installId, uint32_t *value) VELKOR_NOTHROW;
/* A null valueName or value is refused first, whatever the ID is. */
VELKOR_FN(int32_t)
ImGetDWord(uint32_t installId, const char *valueName, uint32_t *value, uint32_t defaultValue) VELKOR_NOTHROW;
/* valueName, buffer and size must all be non-null, or the call is refused before the ID is looked
   at. defaultText is not part of that check. */
VELKOR_FN(int32_t)
ImGetString(uint32_t installId, const char *valueName, char *buffer, int32_t *size,
            const char *defaultText) VELKOR_NOTHROW;

/* The desktop's factory configuration: in full for any non-zero mode, only
   what is missing for 0. Always returns 0. */
VELKOR_FN(int32_t) VkRestoreZentrelSettings(int32_t mode) VELKOR_NOTHROW;

/* UI modules of the desktop, one per creator. */
VELKOR_FN(int32_t) UiGetCount(void) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiGetCreatorIDList(CreatorListRecord *list, int32_t *count) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiGetCreatorID(int32_t position, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiInstallCreator(const char *creator) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiRemoveByCreatorID(const char *creator) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiSetCreatorModule(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiGetCreatorModule(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiSetCreatorDirectory(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiGetCreatorDirectory(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiSetCreatorFile(const char *creator, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t) UiGetCreatorFile(const char *creator, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
UiSetCreatorDword(const char *creator, const char *valueName, uint32_t value) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
UiGetCreatorDword(const char *creator, const char *valueName, uint32_t *value,
                  uint32_t defaultValue) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
UiSetCreatorString(const char *creator, const char *valueName, const char *text) VELKOR_NOTHROW;
VELKOR_FN(int32_t)
UiGetCreatorString(const char *creator, const char *valueName, char *buffer, int32_t *size,
                   const char *defaultText) VELKOR_NOTHROW;

/* Notifier modules of the sync manager, by module name and by position. */
VELKOR_FN(int32_t) NmRegister(const char *module) VELKOR_NOTHROW;
VELKOR_FN(int32_t) NmUnregister(const char *module) VELKOR_NOTHROW;
/* Unlike VkGetConduitCount and UiGetCount, this hands the count back through the pointer, so the
   return value is only the status. */
VELKOR_FN(int32_t) NmGetCount(int32_t *count) VELKOR_NOTHROW;
/* The position is the return value, so 0 means the first notifier, not "nothing found"; test for a
   negative result. */
VELKOR_FN(int32_t) NmFind(const char *module) VELKOR_NOTHROW;
VELKOR_FN(int32_t) NmGetByIndex(int32_t position, char *buffer, int32_t *size) VELKOR_NOTHROW;
VELKOR_FN(int32_t) NmRenameByIndex(int32_t position, const char *module) VELKOR_NOTHROW;

#endif /* VELKOR_H */
