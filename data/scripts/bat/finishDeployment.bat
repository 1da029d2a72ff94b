@echo off
rem Last step of every deployment: removes the downloaded installers and
rem refreshes Explorer so that the taskbar and visual changes of the run show.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "FAILED=0"

rem rd /s removes a link inside the folder, never what it points to.
if not defined VORADORIVA_DOWNLOADS goto :downloads_removed
if exist "%VORADORIVA_DOWNLOADS%\" rd /s /q "%VORADORIVA_DOWNLOADS%" >nul 2>&1
:downloads_removed

call :refresh_explorer
if not "%ERRORLEVEL%"=="0" set "FAILED=1"

if "%FAILED%"=="1" exit /b 1
echo Deployment finished.
exit /b 0

:refresh_explorer
rem Only this user's Explorer: other signed-in users keep theirs.
set "ME=%USERDOMAIN%\%USERNAME%"
%SystemRoot%\System32\tasklist.exe /fi "imagename eq explorer.exe" /fi "username eq %ME%" /nh 2>nul | %SystemRoot%\System32\find.exe /i "explorer.exe" >nul
if not "%ERRORLEVEL%"=="0" (
    echo Explorer is not running; nothing to refresh.
    exit /b 0
)
echo Refreshing Explorer.
%SystemRoot%\System32\taskkill.exe /f /fi "username eq %ME%" /im explorer.exe >nul 2>&1
rem Windows restarts its shell by itself, with the user's normal rights; a shell
rem started from this elevated script would run elevated. Wait up to 15 seconds.
for /l %%N in (1,1,15) do (
    %SystemRoot%\System32\PING.EXE -n 2 127.0.0.1 >nul
    %SystemRoot%\System32\tasklist.exe /fi "imagename eq explorer.exe" /fi "username eq %ME%" /nh 2>nul | %SystemRoot%\System32\find.exe /i "explorer.exe" >nul
    if not errorlevel 1 exit /b 0
)
rem Started through the shell's open action, so it inherits none of this script's pipes.
echo Starting Explorer.
%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "Start-Process -FilePath (Join-Path $env:SystemRoot 'explorer.exe')"
if not "%ERRORLEVEL%"=="0" (
    echo ERROR: Explorer could not be started again.
    exit /b 1
)
exit /b 0
