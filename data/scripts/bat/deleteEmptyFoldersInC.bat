@echo off
rem Deletes folders at the top of the system drive that hold no file at any
rem depth (left over by vendors' and drivers' installers). Never touched:
rem Windows' own folders, hidden or system folders and links, shared folders
rem (a scan folder waits empty for its files), folders with a desktop.ini or
rem with permissions of their own, and anything inside a folder that still
rem holds a file, since programs may rely on their empty folders.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "NET=%SystemRoot%\System32\net.exe"
set "ICACLS=%SystemRoot%\System32\icacls.exe"
set "FIND=%SystemRoot%\System32\find.exe"
set "REMOVED=0"
set "FAILED=0"
rem Without the list of shares, or a find that matches without regard to case
rem and inverts, no folder is known to be safe to delete.
echo x| "%FIND%" /i /v "y" >nul 2>&1
if not "%ERRORLEVEL%"=="0" (
    echo ERROR: find.exe cannot check the folders; no folder was deleted.
    exit /b 1
)
"%NET%" share >nul 2>&1
if not "%ERRORLEVEL%"=="0" (
    echo ERROR: the shared folders could not be listed; no folder was deleted.
    exit /b 1
)
for /d %%D in (%SystemDrive%\*) do call :consider "%%~fD"
if "%FAILED%"=="1" goto :failed
echo %REMOVED% empty folder^(s^) deleted.
exit /b 0

:consider
rem Names that "call" cannot pass on unchanged (with ^ or %) are left alone.
if not exist "%~1\" exit /b 0
for %%X in ("Windows" "Program Files" "Program Files (x86)" "ProgramData" "Users" "PerfLogs" "Recovery" "inetpub" "OneDriveTemp" "VoradoRiva" "$Recycle.Bin" "System Volume Information" "Documents and Settings" "Config.Msi" "$WINDOWS.~BT" "$Windows.~WS" "$WinREAgent" "$SysReset" "$GetCurrent" "Boot" "EFI") do if /i "%~nx1"==%%X exit /b 0
rem Attribute letters: 4th hidden, 5th system, 9th a junction or symbolic link.
set "ATTR=%~a1"
if /i "%ATTR:~3,1%"=="h" exit /b 0
if /i "%ATTR:~4,1%"=="s" exit /b 0
if /i "%ATTR:~8,1%"=="l" exit /b 0
if exist "%~1\desktop.ini" exit /b 0
rem Shared, or a share below it (the match is by text, so it errs on keeping).
rem Only find's "not found" (1) lets a folder through.
"%NET%" share 2>nul | "%FIND%" /i "%~1" >nul
if not "%ERRORLEVEL%"=="1" exit /b 0
rem Permissions of its own: any entry not inherited from the drive, "(I)". A
rem folder whose entries cannot be listed is kept.
"%ICACLS%" "%~1" 2>nul | "%FIND%" ":(" >nul
if not "%ERRORLEVEL%"=="0" exit /b 0
"%ICACLS%" "%~1" 2>nul | "%FIND%" ":(" | "%FIND%" /v "(I)" >nul
if not "%ERRORLEVEL%"=="1" exit /b 0
for /f "delims=" %%F in ('dir /a-d /s /b "%~1" 2^>nul') do exit /b 0
rd /s /q "%~1" >nul 2>&1
if exist "%~1\" (
    set "FAILED=1"
    exit /b 0
)
set /a REMOVED+=1
echo Deleted: "%~1"
exit /b 0

:failed
echo ERROR: %REMOVED% empty folder^(s^) deleted, but at least one could not be deleted.
exit /b 1
