@echo off
rem Installs Google Chrome for all users from Google's enterprise MSI. The MSI
rem must carry Google's valid signature before it runs.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
if exist "%ProgramFiles%\Google\Chrome\Application\chrome.exe" goto :present
if exist "%ProgramFiles(x86)%\Google\Chrome\Application\chrome.exe" goto :present
set "MSI_URL=https://dl.google.com/dl/chrome/install/googlechromestandaloneenterprise64.msi"
if /i "%PROCESSOR_ARCHITECTURE%"=="x86" if not defined PROCESSOR_ARCHITEW6432 set "MSI_URL=https://dl.google.com/dl/chrome/install/googlechromestandaloneenterprise.msi"
if not defined VORADORIVA_DOWNLOADS goto :no_download_folder
set "INSTALLER=%VORADORIVA_DOWNLOADS%\googlechromestandaloneenterprise.msi"
call "%~dp0lib\download.cmd" "%MSI_URL%" "%INSTALLER%"
if not "%ERRORLEVEL%"=="0" exit /b
call "%~dp0lib\verifySignature.cmd" "%INSTALLER%" "Google LLC"
if not "%ERRORLEVEL%"=="0" goto :rejected
call "%~dp0lib\runInstaller.cmd" "%INSTALLER%" ""
set "RC=%ERRORLEVEL%"
del /f /q "%INSTALLER%" >nul 2>&1
exit /b %RC%

:present
rem Chrome keeps itself up to date, so an existing installation is left alone.
echo Google Chrome is already installed.
exit /b 0

:rejected
del /f /q "%INSTALLER%" >nul 2>&1
echo ERROR: the installer was not run.
exit /b 1

:no_download_folder
echo ERROR: VoradoRiva gave no download folder (VORADORIVA_DOWNLOADS).
exit /b 1
