; The installer of Tavlora Aloha Import for Windows (NSIS, Modern UI 2).
;
; Installs for the current user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Tavlora Aloha Import, adds a Start menu entry and
; an uninstaller listed under the installed apps. /S installs silently (and
; the uninstaller's /S uninstalls silently); /D=<folder>, last on the command
; line, installs elsewhere.
;
; The uninstaller removes what the installer put there and nothing else: the
; user's settings (HKCU\Software\Quenvale\tavlora-aloha-import), the saved
; password (the Credential Manager), the import journal and the logs
; (%LOCALAPPDATA%\tavlora-aloha-import) stay.
;
; makensis -DVERSION=1.4.0 -DFILEVERSION=1.4.0.2642 -DSOURCE=<installed folder> -DOUTFILE=<setup.exe> installer.nsi

Unicode true
; A 64-bit installer for the 64-bit program: it runs where the program runs
; (Wine's 64-bit-only installations too) and sees the 64-bit registry.
Target amd64-unicode
!include "MUI2.nsh"

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef SOURCE
  !error "SOURCE (the folder to install) is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "TavloraAlohaImport-${VERSION}-setup.exe"
!endif

!define PRODUCT "Tavlora Aloha Import"
!define EXE "tavlora-aloha-import.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TavloraAlohaImport"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
VIProductVersion "${FILEVERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "Quenvale"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${FILEVERSION}"
VIAddVersionKey "ProductVersion" "${FILEVERSION}"
VIAddVersionKey "LegalCopyright" "Quenvale"

!define MUI_ICON "${SOURCE}\tavlora-aloha-import.ico"
!define MUI_UNICON "${SOURCE}\tavlora-aloha-import.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quenvale"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; What the installer put there, file by file: the user's own files in the
; folder (a redirection file of their own, say) stay.
!include "${SOURCE}\..\uninstall-files.nsh"

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro RemoveInstalledFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
