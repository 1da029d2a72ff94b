@echo off
rem Last step of every deployment: removes the downloaded installers and
rem restarts this user's Explorer once, gracefully, so that the run's taskbar
rem pins and visual changes show (restartExplorer.ps1 applies and checks them).
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "HERE=%~dp0"
set "FAILED=0"

rem rd /s removes a link inside the folder, never what it points to.
if not defined VORADORIVA_DOWNLOADS goto :downloads_removed
if exist "%VORADORIVA_DOWNLOADS%\" rd /s /q "%VORADORIVA_DOWNLOADS%" >nul 2>&1
:downloads_removed

"%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe" -NoProfile -NonInteractive -ExecutionPolicy Bypass -File "%HERE%..\ps1\restartExplorer.ps1"
if not "%ERRORLEVEL%"=="0" set "FAILED=1"

if "%FAILED%"=="1" exit /b 1
echo Deployment finished.
exit /b 0
