@echo off
rem Deletes folders at the top of the system drive that hold no file at any
rem depth (left over by vendors' and drivers' installers). Windows' own folders,
rem hidden or system folders and links are never touched, nor is anything inside
rem a folder that still holds a file, since programs may rely on their empty folders.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "REMOVED=0"
set "FAILED=0"
for /d %%D in (%SystemDrive%\*) do call :consider "%%~fD"
if "%FAILED%"=="1" goto :failed
echo %REMOVED% empty folder^(s^) deleted.
exit /b 0

:consider
rem Names that "call" cannot pass on unchanged (with ^ or %) are left alone.
if not exist "%~1\" exit /b 0
for %%X in ("Windows" "Program Files" "Program Files (x86)" "ProgramData" "Users" "PerfLogs" "Recovery" "inetpub" "OneDriveTemp" "VoradoRiva" "$Recycle.Bin" "System Volume Information" "Documents and Settings" "Config.Msi" "$WINDOWS.~BT" "$WinREAgent") do if /i "%~nx1"==%%X exit /b 0
rem Attribute letters: 4th hidden, 5th system, 9th a junction or symbolic link.
set "ATTR=%~a1"
if /i "%ATTR:~3,1%"=="h" exit /b 0
if /i "%ATTR:~4,1%"=="s" exit /b 0
if /i "%ATTR:~8,1%"=="l" exit /b 0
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
