@echo off
rem Clears the recently used files and folders of the current user: Recent items,
rem the recent and frequent entries of the jump lists and Quick Access, and the
rem file dialogs' lists. Pinned items stay: the jump-list files that hold them are
rem not deleted, the shell clears their usage data (clearRecentUsage.ps1). Runs
rem without output pipes and leaves nothing running.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "HERE=%~dp0"
set "FAILED=0"
set "RECENT=%APPDATA%\Microsoft\Windows\Recent"
if exist "%RECENT%\*.lnk" del /f /q "%RECENT%\*.lnk" >nul 2>&1
"%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe" -NoProfile -NonInteractive -ExecutionPolicy Bypass -File "%HERE%..\ps1\clearRecentUsage.ps1"
if not "%ERRORLEVEL%"=="0" set "FAILED=1"
set "EXPLORER=HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer"
for %%K in ("RecentDocs" "ComDlg32\OpenSavePidlMRU" "ComDlg32\LastVisitedPidlMRU" "ComDlg32\CIDSizeMRU") do call :delete_key "%EXPLORER%\%%~K"
if "%FAILED%"=="1" goto :failed
echo File and folder history cleared.
exit /b 0

:delete_key
"%SystemRoot%\System32\reg.exe" query "%~1" >nul 2>&1
if not "%ERRORLEVEL%"=="0" exit /b 0
"%SystemRoot%\System32\reg.exe" delete "%~1" /f >nul 2>&1
if not "%ERRORLEVEL%"=="0" set "FAILED=1"
exit /b 0

:failed
echo ERROR: the file and folder history could not be cleared completely.
exit /b 1
