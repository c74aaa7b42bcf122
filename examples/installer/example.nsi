; An installer of a conduit for the desktop, written against VELKOR.dll with
; NSIS's System plugin. On install it adds to the catalogue
;   - a conduit (VkInstallCreator, then the VkSet... calls for its values),
;   - a notifier module (NmRegister),
;   - an install conduit (ImRegisterID, then the ImSet... calls);
; on uninstall it removes all three again. Every result is checked: a call
; that fails ends the run with a message naming the function and its code,
; and a failed install first takes back what this run had added.
;
;   makensis [-DVELKOR_DLL=path/VELKOR.dll] [-DOUTFILE=FILE.exe] example.nsi
;   velkor-example-setup.exe [/S] [/D=DIRECTORY]   /S: silent
;   uninstall.exe [/S] [_?=DIRECTORY]    _?=: in place, waiting until done
;
; In silent mode a failure's message also goes to standard error, where the
; caller gave the installer one, and the exit code is 2.
;
; VELKOR.dll is a 32-bit library: the installer must be a 32-bit one (the
; default target of makensis). Its functions use the standard Windows
; calling convention, which is System::Call's default; texts are ANSI, so
; every text argument has the type m, in an installer of either kind.

Unicode true
!include LogicLib.nsh

!ifndef VELKOR_DLL
  !define VELKOR_DLL "VELKOR.dll"
!endif
!ifndef OUTFILE
  !define OUTFILE "velkor-example-setup.exe"
!endif

; What this installer adds. The conduit's creator is also the install
; conduit's install ID, as a number (VkConvertStringToCreatorID).
!define CREATOR "VkEx"
!define CONDUIT_TITLE "Example"
!define CONDUIT_DIRECTORY "Example"
!define CONDUIT_FILE "example.dat"
!define CONDUIT_REMOTE "ExampleDB"
!define CONDUIT_INFO "An example conduit"
!define CONDUIT_PRIORITY 2
!define INSTALL_NAME "Example files"
!define INSTALL_EXTENSIONS "exa"
!define INSTALL_MASK 1
; Where a real installer would put its modules with File; the catalogue
; keeps their full paths.
!define CONDUIT_MODULE "exconduit.dll"
!define NOTIFIER_MODULE "exnotify.dll"
!define INSTALL_MODULE "exinstall.dll"

; The interface version this script was written for (VkGetLibVersion).
!define VELKOR_INTERFACE 2

Name "VELKOR example conduit"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\VELKOR example conduit"
; The catalogue is the current user's: no administrator rights needed.
RequestExecutionLevel user
ShowInstDetails show
ShowUninstDetails show

; A copy of VELKOR.dll travels inside the installer and the uninstaller and
; is unpacked into $PLUGINSDIR for the calls. The catalogue lives in the
; registry, so any copy of the library of the same interface serves.
!define VELKOR "$PLUGINSDIR\VELKOR.dll"

Var Handle       ; of VELKOR.dll, from LoadLibrary
Var InstallId    ; ${CREATOR} as a number
Var AddedConduit ; what this run has added, for taking it back on failure
Var AddedNotifier
Var AddedInstall

; ---------------------------------------------------------------------------
; Functions for both the installer and the uninstaller ("un." prefixed).

!macro VELKOR_FUNCTIONS UN

; The name of a result of VELKOR.dll: stack in, a code; stack out, its name.
Function ${UN}VelkorCodeName
  Exch $0
  ${Select} $0
    ${Case} -1001
      StrCpy $0 ERR_INDEX_OUT_OF_RANGE
    ${Case} -1002
      StrCpy $0 ERR_UNABLE_TO_DELETE
    ${Case} -1003
      StrCpy $0 ERR_NOT_FOUND
    ${Case} -1004
      StrCpy $0 ERR_OUT_OF_MEMORY
    ${Case} -1005
      StrCpy $0 ERR_CREATOR_ALREADY_INSTALLED
    ${Case} -1006
      StrCpy $0 ERR_REGISTRY_ACCESS
    ${Case} -1009
      StrCpy $0 ERR_UNABLE_TO_INSTALL
    ${Case} -1010
      StrCpy $0 ERR_BUFFER_TOO_SMALL
    ${Case} -1011
      StrCpy $0 ERR_INVALID_VALUE_NAME
    ${Case} -1012
      StrCpy $0 ERR_INVALID_CREATOR_ID
    ${Case} -1013
      StrCpy $0 ERR_INVALID_POINTER
    ${Case} -1016
      StrCpy $0 ERR_INVALID_PORT_TYPE
    ${Case} -1017
      StrCpy $0 ERR_NOT_SUPPORTED
    ${Case} -1018
      StrCpy $0 ERR_NAME_TOO_LONG
    ${Case} -1019
      StrCpy $0 ERR_NOTIFIER_ALREADY_REGISTERED
    ${Case} -1020
      StrCpy $0 ERR_UNABLE_TO_WRITE_ID
    ${Case} -1021
      StrCpy $0 ERR_NOTIFIER_NOT_FOUND
    ${Case} -1022
      StrCpy $0 ERR_INSTALL_ID_IN_USE
    ${Case} -1023
      StrCpy $0 ERR_INVALID_INSTALL_ID
    ; NmRegister passes a failed registry write on as it is, -1 to -7.
    ${Case} -1
      StrCpy $0 "STORE_ERR_NULL_ARGUMENT"
    ${Case} -3
      StrCpy $0 "STORE_ERR_WRONG_TYPE"
    ${Case} -5
      StrCpy $0 "STORE_ERR_REGISTRY"
    ${Case} -6
      StrCpy $0 "STORE_ERR_INVALID_NAME"
    ${Case} -7
      StrCpy $0 "STORE_ERR_INVALID_SECTION"
    ${CaseElse}
      StrCpy $0 "unknown code"
  ${EndSelect}
  Exch $0
FunctionEnd

; Shows a failure's message (stack in: the message) and, in silent mode,
; writes it to standard error as well.
Function ${UN}VelkorReport
  Exch $0
  Push $1
  Push $2
  DetailPrint $0
  ${If} ${Silent}
    System::Call 'kernel32::GetStdHandle(i -12) p .r1'
    ${If} $1 P<> 0
    ${AndIf} $1 P<> -1
      System::Call 'kernel32::lstrlenA(m "$0$\r$\n") i .r2'
      System::Call 'kernel32::WriteFile(p r1, m "$0$\r$\n", i r2, *i 0, p 0)'
    ${EndIf}
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP $0 /SD IDOK
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Unpacks VELKOR.dll, loads it and checks its interface version.
Function ${UN}VelkorLoad
  Push $0
  InitPluginsDir
  SetOutPath $PLUGINSDIR
  File "/oname=VELKOR.dll" "${VELKOR_DLL}"
  System::Call 'kernel32::LoadLibrary(t "${VELKOR}") p .r0'
  StrCpy $Handle $0
  ${If} $Handle P= 0
    Push "VELKOR.dll could not be loaded from ${VELKOR}"
    Call ${UN}VelkorReport
    Abort
  ${EndIf}
  ; A 16-bit result: only the low half of the register is defined.
  System::Call '${VELKOR}::VkGetLibVersion() i .r0'
  IntOp $0 $0 & 0xFFFF
  ${If} $0 <> ${VELKOR_INTERFACE}
    Call ${UN}VelkorUnload
    Push "VELKOR.dll has interface version $0; this installer needs ${VELKOR_INTERFACE}"
    Call ${UN}VelkorReport
    Abort
  ${EndIf}
  Pop $0
FunctionEnd

; Unloads VELKOR.dll, so that $PLUGINSDIR can be deleted at the end.
Function ${UN}VelkorUnload
  ${If} $Handle P<> 0
    System::Call 'kernel32::FreeLibrary(p $Handle)'
    StrCpy $Handle 0
  ${EndIf}
FunctionEnd

!macroend

!insertmacro VELKOR_FUNCTIONS ""
!insertmacro VELKOR_FUNCTIONS "un."

; A call of the install: FUNCTION of VELKOR.dll with ARGS (in System::Call's
; notation), which must return 0. Any other result takes back what this run
; added and ends it. "error" in place of a number means that System::Call
; could not make the call at all (no such function): a failure too.
!macro VelkorInstallStep FUNCTION ARGS
  System::Call '${VELKOR}::${FUNCTION}${ARGS} i .r0'
  ${If} $0 == "error"
    Push "${FUNCTION} could not be called in ${VELKOR}"
    Call VelkorFail
  ${ElseIf} $0 <> 0
    Push $0
    Call VelkorCodeName
    Pop $1
    Push "${FUNCTION} failed: $0 ($1)"
    Call VelkorFail
  ${EndIf}
!macroend

; A removal of the uninstall: a count or 0 is success, GONE (the code for
; "not there") means it was removed already, anything else ends the run.
!macro VelkorRemoveStep FUNCTION ARGS GONE
  System::Call '${VELKOR}::${FUNCTION}${ARGS} i .r0'
  ${If} $0 == "error"
    Push "${FUNCTION} could not be called in ${VELKOR}"
    Call un.VelkorReport
    Call un.VelkorUnload
    Abort
  ${ElseIf} $0 = ${GONE}
    DetailPrint "${FUNCTION}: removed already"
  ${ElseIf} $0 < 0
    Push $0
    Call un.VelkorCodeName
    Pop $1
    Push "${FUNCTION} failed: $0 ($1)"
    Call un.VelkorReport
    Call un.VelkorUnload
    Abort
  ${EndIf}
!macroend

; Takes back what this run of the installer added, and only that: a failure
; of VkInstallCreator with -1005 must not remove the conduit that an earlier
; installation left.
Function Undo
  ${If} $AddedInstall == 1
    System::Call '${VELKOR}::ImUnregisterID(i $InstallId) i .r0'
    DetailPrint "ImUnregisterID: $0"
  ${EndIf}
  ${If} $AddedNotifier == 1
    System::Call '${VELKOR}::NmUnregister(m "$INSTDIR\${NOTIFIER_MODULE}") i .r0'
    DetailPrint "NmUnregister: $0"
  ${EndIf}
  ${If} $AddedConduit == 1
    System::Call '${VELKOR}::VkRemoveConduitByCreatorID(m "${CREATOR}") i .r0'
    DetailPrint "VkRemoveConduitByCreatorID: $0"
  ${EndIf}
FunctionEnd

; Reports a failure of the install (stack in: the message), takes back what
; this run added and ends the run.
Function VelkorFail
  Call VelkorReport
  Call Undo
  Call VelkorUnload
  Abort
FunctionEnd

Section "Install"
  Call VelkorLoad
  SetOutPath $INSTDIR

  ; The install ID: the creator's text as a number, through the out pointer.
  System::Call '${VELKOR}::VkConvertStringToCreatorID(m "${CREATOR}", *i .r1) i .r0'
  ${If} $0 <> 0
  ${OrIf} $0 == "error"
    Push "VkConvertStringToCreatorID failed: $0"
    Call VelkorFail
  ${EndIf}
  StrCpy $InstallId $1

  ; The conduit: a key with its creator (kind 0: a "Component" key), then
  ; its values.
  !insertmacro VelkorInstallStep VkInstallCreator `(m "${CREATOR}", i 0)`
  StrCpy $AddedConduit 1
  !insertmacro VelkorInstallStep VkSetCreatorName `(m "${CREATOR}", m "$INSTDIR\${CONDUIT_MODULE}")`
  !insertmacro VelkorInstallStep VkSetCreatorTitle `(m "${CREATOR}", m "${CONDUIT_TITLE}")`
  !insertmacro VelkorInstallStep VkSetCreatorDirectory `(m "${CREATOR}", m "${CONDUIT_DIRECTORY}")`
  !insertmacro VelkorInstallStep VkSetCreatorFile `(m "${CREATOR}", m "${CONDUIT_FILE}")`
  !insertmacro VelkorInstallStep VkSetCreatorRemote `(m "${CREATOR}", m "${CONDUIT_REMOTE}")`
  !insertmacro VelkorInstallStep VkSetCreatorInfo `(m "${CREATOR}", m "${CONDUIT_INFO}")`
  !insertmacro VelkorInstallStep VkSetCreatorPriority `(m "${CREATOR}", i ${CONDUIT_PRIORITY})`
  ; A value of the conduit's own, by name.
  !insertmacro VelkorInstallStep VkSetCreatorValueDword `(m "${CREATOR}", m "Version", i 1)`

  ; The notifier, by its module's full path.
  !insertmacro VelkorInstallStep NmRegister `(m "$INSTDIR\${NOTIFIER_MODULE}")`
  StrCpy $AddedNotifier 1

  ; The install conduit. ImRegister takes its 840-byte record by value,
  ; which System::Call cannot pass: ImRegisterID and the setters do the same.
  !insertmacro VelkorInstallStep ImRegisterID `(i $InstallId)`
  StrCpy $AddedInstall 1
  !insertmacro VelkorInstallStep ImSetName `(i $InstallId, m "${INSTALL_NAME}")`
  !insertmacro VelkorInstallStep ImSetModule `(i $InstallId, m "$INSTDIR\${INSTALL_MODULE}")`
  !insertmacro VelkorInstallStep ImSetDirectory `(i $InstallId, m "${CONDUIT_DIRECTORY}")`
  !insertmacro VelkorInstallStep ImSetExtension `(i $InstallId, m "${INSTALL_EXTENSIONS}")`
  !insertmacro VelkorInstallStep ImSetMask `(i $InstallId, i ${INSTALL_MASK})`
  !insertmacro VelkorInstallStep ImSetPrerequisites `(i $InstallId, i 0)`

  ; Only a complete installation gets its uninstaller.
  ClearErrors
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    Push "the uninstaller could not be written to $INSTDIR"
    Call VelkorFail
  ${EndIf}
  Call VelkorUnload
SectionEnd

Section "Uninstall"
  Call un.VelkorLoad
  System::Call '${VELKOR}::VkConvertStringToCreatorID(m "${CREATOR}", *i .r1) i .r0'
  ${If} $0 <> 0
  ${OrIf} $0 == "error"
    Push "VkConvertStringToCreatorID failed: $0"
    Call un.VelkorReport
    Call un.VelkorUnload
    Abort
  ${EndIf}
  StrCpy $InstallId $1

  ; What someone removed by hand already is no reason to stop.
  !insertmacro VelkorRemoveStep ImUnregisterID `(i $InstallId)` -1003
  !insertmacro VelkorRemoveStep NmUnregister `(m "$INSTDIR\${NOTIFIER_MODULE}")` -1021
  ; The number of keys removed: a creator may have more than one.
  !insertmacro VelkorRemoveStep VkRemoveConduitByCreatorID `(m "${CREATOR}")` -1003
  Call un.VelkorUnload

  Delete "$INSTDIR\uninstall.exe"
  RMDir $INSTDIR
SectionEnd
