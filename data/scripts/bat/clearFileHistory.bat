@echo off
rem Clears the recently used files and folders of the current user: Recent items,
rem jump lists (which also resets Quick Access) and the file dialogs' lists. Runs
rem without output pipes and leaves nothing running; files that Explorer holds
rem open stay until its next start.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "RECENT=%APPDATA%\Microsoft\Windows\Recent"
if exist "%RECENT%\*.lnk" del /f /q "%RECENT%\*.lnk" >nul 2>&1
if exist "%RECENT%\AutomaticDestinations\" del /f /q /a "%RECENT%\AutomaticDestinations\*" >nul 2>&1
if exist "%RECENT%\CustomDestinations\" del /f /q /a "%RECENT%\CustomDestinations\*" >nul 2>&1
set "EXPLORER=HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer"
set "FAILED=0"
for %%K in ("RecentDocs" "ComDlg32\OpenSavePidlMRU" "ComDlg32\LastVisitedPidlMRU" "ComDlg32\CIDSizeMRU") do call :delete_key "%EXPLORER%\%%~K"
if "%FAILED%"=="1" goto :failed
echo File and folder history cleared.
exit /b 0

:delete_key
%SystemRoot%\System32\reg.exe query "%~1" >nul 2>&1
if not "%ERRORLEVEL%"=="0" exit /b 0
%SystemRoot%\System32\reg.exe delete "%~1" /f >nul 2>&1
if not "%ERRORLEVEL%"=="0" set "FAILED=1"
exit /b 0

:failed
echo ERROR: the file and folder history could not be cleared completely.
exit /b 1
