@echo off
rem Last step of every deployment: removes the downloaded installers and
rem restarts this user's Explorer once, gracefully, so that the run's taskbar
rem pins and visual changes show (restartExplorer.ps1 applies and checks them).
setlocal EnableExtensions DisableDelayedExpansion
set "HERE=%~dp0"
cd /d "%SystemRoot%\System32"
set "FAILED=0"

if exist "%TEMP%\VoradoRivaDownloads\" rd /s /q "%TEMP%\VoradoRivaDownloads" >nul 2>&1

"%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe" -NoProfile -NonInteractive -ExecutionPolicy Bypass -File "%HERE%..\ps1\restartExplorer.ps1"
if not "%ERRORLEVEL%"=="0" set "FAILED=1"

if "%FAILED%"=="1" exit /b 1
echo Deployment finished.
exit /b 0
