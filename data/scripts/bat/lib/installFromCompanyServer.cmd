@echo off
rem Downloads an installer from the company file server, checks its signature
rem and runs it silently. Called by the install scripts after company.cmd:
rem   call installFromCompanyServer.cmd "<program>" "<path below base_url>" "<arguments for an .exe>"
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "PROGRAM=%~1"
set "REL=%~2"
set "ARGS=%~3"
echo Installing %PROGRAM%
if not defined REL goto :not_configured
if not defined VR_BASE_URL goto :not_configured
set "REL_WIN=%REL:/=\%"
for %%F in ("%REL_WIN%") do set "FILE_NAME=%%~nxF"
if not defined VORADORIVA_DOWNLOADS goto :no_download_folder
set "INSTALLER=%VORADORIVA_DOWNLOADS%\%FILE_NAME%"
call "%~dp0download.cmd" "%VR_BASE_URL%%REL%" "%INSTALLER%"
if not "%ERRORLEVEL%"=="0" exit /b
call "%~dp0verifySignature.cmd" "%INSTALLER%" ""
if not "%ERRORLEVEL%"=="0" goto :rejected
call "%~dp0runInstaller.cmd" "%INSTALLER%" "%ARGS%"
set "RC=%ERRORLEVEL%"
del /f /q "%INSTALLER%" >nul 2>&1
exit /b %RC%

:not_configured
echo ERROR: the company file names no installer for %PROGRAM%.
exit /b 1

:rejected
del /f /q "%INSTALLER%" >nul 2>&1
echo ERROR: the installer was not run.
exit /b 1

:no_download_folder
echo ERROR: VoradoRiva gave no download folder (VORADORIVA_DOWNLOADS).
exit /b 1
