; The Windows installer of Dovrelt: one 64-bit setup program made on Linux
; with NSIS 3 (makensis), by the build's `installer` target
; (cmake/windows_packages.cmake), which gives these definitions:
;
;   VERSION       the project's version, as --version prints it ("1.0.0")
;   VERSION_QUAD  the same in four numbers ("1.0.0.0"), for the version resource
;   PROGRAM       dovrelt.exe            MESSAGES  dovrelt-messages.dll
;   DOCS          the folder of README.txt, README.md and LICENSE.txt (CR LF)
;   OUTFILE       the setup program to write
;
; What it does, for the current user or for all users (the install-mode
; page; /CurrentUser or /AllUsers on the command line; /S for silence):
;
;   <folder>\dovrelt.exe, dovrelt-messages.dll, README.txt, README.md,
;            LICENSE.txt, uninstall.exe
;            (<folder>: Program Files\Dovrelt for all users, the user's
;            Programs folder (%LOCALAPPDATA%\Programs\Dovrelt) for one)
;   <Start menu>\Programs\Dovrelt.lnk, started in the Documents folder
;   Software\Dovrelt\Environment  RuntimeFolder = "<folder>\"  (HKLM or HKCU):
;            the folder the program loads its error texts from
;   Software\Microsoft\Windows\CurrentVersion\Uninstall\Dovrelt (HKLM or
;            HKCU): the entry of Apps & features, with the version
;
; The uninstaller takes away exactly these: files the user put in the folder
; keep it (and themselves) in place, RuntimeFolder goes only while it still
; names this folder, and the error record (HKCU\Software\Dovrelt\ErrorRecord)
; stays unless its section is chosen (or /RemoveErrorRecord is given).

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define PRODUCT "Dovrelt"
!define PUBLISHER "The Dovrelt authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dovrelt"
!define ENVIRONMENT_KEY "Software\Dovrelt\Environment"
!define ERROR_RECORD_KEY "Software\Dovrelt\ErrorRecord"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}, MIT License"

; Per-user or all-users: the usual choice, remembered through the list entry.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${DOCS}\LICENSE.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; Japanese first: the language of a system that is neither gets it.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

LangString ShortcutText ${LANG_JAPANESE} "国土地理院５０ｍメッシュ標高 → 傾斜・方向・ラプラシアン MapInfo 変換"
LangString ShortcutText ${LANG_ENGLISH} "GSI 50 m mesh elevation to slope, aspect and Laplacian in MapInfo"
LangString ProgramSection ${LANG_JAPANESE} "Dovrelt 本体"
LangString ProgramSection ${LANG_ENGLISH} "Dovrelt"
LangString ErrorRecordSection ${LANG_JAPANESE} "エラー記録"
LangString ErrorRecordSection ${LANG_ENGLISH} "Error record"
LangString ProgramSectionText ${LANG_JAPANESE} "プログラム、インストールしたファイル、スタートメニューの項目と設定を削除します。フォルダーに自分で置いたファイルは残ります。"
LangString ProgramSectionText ${LANG_ENGLISH} "Removes the program, its files, the Start menu entry and the settings. Files you put in the folder stay."
LangString ErrorRecordSectionText ${LANG_JAPANESE} "最後のエラーの記録（HKEY_CURRENT_USER\Software\Dovrelt\ErrorRecord）も削除します。"
LangString ProgramRunning ${LANG_JAPANESE} "Dovrelt が実行中のため削除できません。Dovrelt を終了してから「再試行」を押してください。"
LangString ProgramRunning ${LANG_ENGLISH} "Dovrelt is running and cannot be removed. Close it, then press Retry."
LangString ErrorRecordSectionText ${LANG_ENGLISH} "Also removes the record of the last error (HKEY_CURRENT_USER\Software\Dovrelt\ErrorRecord)."

Section "Dovrelt" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=dovrelt.exe" "${PROGRAM}"
  File "/oname=dovrelt-messages.dll" "${MESSAGES}"
  File "/oname=README.txt" "${DOCS}\README.txt"
  File "/oname=README.md" "${DOCS}\README.md"
  File "/oname=LICENSE.txt" "${DOCS}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The folder of the error texts, ending with its separator as the program
  ; wants it; HKLM for all users, HKCU for one.
  WriteRegStr SHCTX "${ENVIRONMENT_KEY}" "RuntimeFolder" "$INSTDIR\"

  ; The program writes its files in its current folder: the shortcut starts
  ; it in the Documents folder (Public Documents for all users), never in
  ; Program Files, where a user may not write.
  SetOutPath "$DOCUMENTS"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\dovrelt.exe" "" "$INSTDIR\dovrelt.exe" 0 SW_SHOWNORMAL "" "$(ShortcutText)"
  SetOutPath "$INSTDIR"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dovrelt.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "un.$(ProgramSection)" SecUnProgram
  SectionIn RO
  ; A running dovrelt.exe cannot be deleted: then nothing is removed until it
  ; is closed, or the uninstall stops (at once when silent, exit status 2).
  retry:
  Delete "$INSTDIR\dovrelt.exe"
  ${If} ${FileExists} "$INSTDIR\dovrelt.exe"
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" /SD IDCANCEL IDRETRY retry
    Abort "$(ProgramRunning)"
  ${EndIf}
  Delete "$INSTDIR\dovrelt-messages.dll"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: what the user put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"

  ; RuntimeFolder only while it names this folder (a portable copy may have
  ; been named since), the keys only when nothing else is left in them.
  ReadRegStr $0 SHCTX "${ENVIRONMENT_KEY}" "RuntimeFolder"
  ${If} $0 == "$INSTDIR\"
    DeleteRegValue SHCTX "${ENVIRONMENT_KEY}" "RuntimeFolder"
  ${EndIf}
  DeleteRegKey /ifempty SHCTX "${ENVIRONMENT_KEY}"
  DeleteRegKey /ifempty SHCTX "Software\Dovrelt"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.$(ErrorRecordSection)" SecUnErrorRecord
  DeleteRegKey HKCU "${ERROR_RECORD_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Dovrelt"
SectionEnd

!insertmacro MUI_UNFUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecUnProgram} "$(ProgramSectionText)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecUnErrorRecord} "$(ErrorRecordSectionText)"
!insertmacro MUI_UNFUNCTION_DESCRIPTION_END

Function .onInit
  ; The folder of /D= (the only way $INSTDIR is set this early): the
  ; install-mode choice would put its own default in its place.
  StrCpy $R9 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $R9 != ""
    StrCpy $INSTDIR $R9
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ; The error record's section is chosen on the command line too, for a
  ; silent uninstall.
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/RemoveErrorRecord" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecUnErrorRecord}
  ${EndIf}
FunctionEnd
