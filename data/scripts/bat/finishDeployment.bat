@echo off
rem Last step of every deployment: restores the power timeouts saved by the first
rem step, removes the downloaded installers and refreshes Explorer so that the
rem taskbar and visual changes of the run show.
setlocal EnableExtensions DisableDelayedExpansion
set "FAILED=0"

set "DATA_DIR=C:\VoradoRiva"
if defined PROGRAMDATA set "DATA_DIR=%PROGRAMDATA%\VoradoRiva"
set "BACKUP=%DATA_DIR%\power_timeouts_backup.txt"
if exist "%BACKUP%" goto :restore
echo No saved power timeouts to restore.
goto :cleanup
:restore
call :restore_timeouts
if not "%ERRORLEVEL%"=="0" set "FAILED=1"
:cleanup

if exist "%TEMP%\VoradoRivaDownloads\" rd /s /q "%TEMP%\VoradoRivaDownloads" >nul 2>&1

call :refresh_explorer
if not "%ERRORLEVEL%"=="0" set "FAILED=1"

if "%FAILED%"=="1" exit /b 1
echo Deployment finished.
exit /b 0

:restore_timeouts
rem Every user may write to the folder, so the file is read as data, never run,
rem and no text of it reaches "call", which would parse it again.
set "RESTORE_FAILED=0"
for /f "usebackq tokens=1,2 delims==" %%A in ("%BACKUP%") do (
    set "SECONDS="
    set /a "SECONDS=%%B" >nul 2>&1
    for %%N in (STANDBY HIBERNATE MONITOR) do if /i "%%A"=="%%N" call :restore_one %%N
)
if "%RESTORE_FAILED%"=="1" (
    echo ERROR: the power timeouts could not be restored completely.
    exit /b 1
)
powercfg /setactive SCHEME_CURRENT >nul 2>&1
if not "%ERRORLEVEL%"=="0" exit /b 1
del /f /q "%BACKUP%" >nul 2>&1
echo Power timeouts restored.
exit /b 0

:restore_one
if not defined SECONDS goto :bad_entry
if %SECONDS% LSS 0 goto :bad_entry
if "%1"=="STANDBY" powercfg /setacvalueindex SCHEME_CURRENT SUB_SLEEP STANDBYIDLE %SECONDS% >nul 2>&1
if "%1"=="HIBERNATE" powercfg /setacvalueindex SCHEME_CURRENT SUB_SLEEP HIBERNATEIDLE %SECONDS% >nul 2>&1
if "%1"=="MONITOR" powercfg /setacvalueindex SCHEME_CURRENT SUB_VIDEO VIDEOIDLE %SECONDS% >nul 2>&1
rem Hibernation may be switched off entirely; its timeout is restored where it can be.
if not "%ERRORLEVEL%"=="0" if not "%1"=="HIBERNATE" set "RESTORE_FAILED=1"
exit /b 0

:bad_entry
echo ERROR: unreadable entry %1 in the saved power timeouts.
set "RESTORE_FAILED=1"
exit /b 0

:refresh_explorer
rem Only this user's Explorer: other signed-in users keep theirs.
set "ME=%USERDOMAIN%\%USERNAME%"
tasklist /fi "imagename eq explorer.exe" /fi "username eq %ME%" /nh 2>nul | find /i "explorer.exe" >nul
if not "%ERRORLEVEL%"=="0" (
    echo Explorer is not running; nothing to refresh.
    exit /b 0
)
echo Refreshing Explorer.
taskkill /f /fi "username eq %ME%" /im explorer.exe >nul 2>&1
rem Windows restarts its shell by itself, with the user's normal rights; a shell
rem started from this elevated script would run elevated. Wait up to 15 seconds.
for /l %%N in (1,1,15) do (
    ping -n 2 127.0.0.1 >nul
    tasklist /fi "imagename eq explorer.exe" /fi "username eq %ME%" /nh 2>nul | find /i "explorer.exe" >nul
    if not errorlevel 1 exit /b 0
)
rem Started through the shell's open action, so it inherits none of this script's pipes.
echo Starting Explorer.
powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "Start-Process -FilePath (Join-Path $env:SystemRoot 'explorer.exe')"
if not "%ERRORLEVEL%"=="0" (
    echo ERROR: Explorer could not be started again.
    exit /b 1
)
exit /b 0
