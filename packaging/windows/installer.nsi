; The Windows installer of 客户关系管理 (NSIS 3, Unicode; this file is UTF-8, read with
; makensis -INPUTCHARSET UTF8). scripts/windows.sh builds it:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.10.0 -DSTAGE=<folder> -DOUTFILE=<setup.exe> installer.nsi
; STAGE holds the installed layout, the one the program looks for to know that it runs installed:
;   bin\CRMProject.exe, its DLLs and qt.conf   the program
;   plugins\<kind>\*.dll                        Qt's plugins (platform, styles, SQL drivers, images)
;   translations\qtbase_zh_CN.qm                Qt's own texts in Chinese
;   share\pemrox-crm\PemroxCRM.mdb              the delivered database, copied for each user at his
;                                               first start to %APPDATA%\Pemrox\PemroxCRM.mdb
;   share\pemrox-crm\sql\                       the scripts it is made from (sql\postgresql: the server's)
; Silent: setup.exe /S, to another folder with /D=C:\Folder (last, unquoted).
; A 64-bit installer (NSIS's amd64-unicode stubs), as the program is: it runs where the program runs.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is not defined (-DVERSION=...)"
!endif
!ifndef STAGE
  !error "STAGE is not defined (-DSTAGE=...)"
!endif
!ifndef OUTFILE
  !define OUTFILE "PemroxCRM-setup-${VERSION}.exe"
!endif

!define PRODUCT "客户关系管理"
!define PROGRAM "CRMProject.exe"
!define REGKEY "Software\Pemrox\PemroxCRM"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\PemroxCRM"

!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} 安装"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Pemrox\PemroxCRM"
InstallDirRegKey HKLM "${REGKEY}" "InstallDir"
RequestExecutionLevel admin
BrandingText "Pemrox"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "CompanyName" "Pemrox"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "Pemrox"

!define MUI_ABORTWARNING
; The program's icon (the exe carries it too: the shortcuts and Apps and features show the exe's).
!define MUI_ICON "${__FILEDIR__}\pemrox-crm.ico"
!define MUI_UNICON "${__FILEDIR__}\pemrox-crm.ico"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "启动${PRODUCT}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT}需要 64 位的 Windows。" /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "${PRODUCT}" SectionProgram
  SectionIn RO
  ; The shortcuts for every user of the computer: each has his own database all the same.
  SetShellVarContext all
  ; A new version replaces the folders of an earlier one whole, so that no DLL or plugin of the old
  ; one stays (only where the program was installed before: never folders of another program).
  ${If} ${FileExists} "$INSTDIR\bin\${PROGRAM}"
  ${AndIf} ${FileExists} "$INSTDIR\uninstall.exe"
    RMDir /r "$INSTDIR\bin"
    RMDir /r "$INSTDIR\plugins"
    RMDir /r "$INSTDIR\translations"
    RMDir /r "$INSTDIR\share"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$INSTDIR\bin"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\bin\${PROGRAM}" "" "$INSTDIR\bin\${PROGRAM}" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\卸载${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\bin\${PROGRAM}" "" "$INSTDIR\bin\${PROGRAM}" 0

  WriteRegStr HKLM "${REGKEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${REGKEY}" "Version" "${VERSION}"
  ; Apps and features (Programs and Features).
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "Pemrox"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\bin\${PROGRAM}"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; The uninstaller removes what the installer put there. The users' databases and backups in their
; %APPDATA%\Pemrox folders are their data and stay.
Section "Uninstall"
  SetShellVarContext all
  Delete "$DESKTOP\${PRODUCT}.lnk"
  RMDir /r "$SMPROGRAMS\${PRODUCT}"
  RMDir /r "$INSTDIR\bin"
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\translations"
  RMDir /r "$INSTDIR\share"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTKEY}"
  DeleteRegKey HKLM "${REGKEY}"
  DeleteRegKey /ifempty HKLM "Software\Pemrox"
SectionEnd
