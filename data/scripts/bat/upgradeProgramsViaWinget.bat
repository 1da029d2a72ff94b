@echo off
rem Upgrades every installed program that winget can upgrade, silently.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\where.exe winget >nul 2>&1
if not "%ERRORLEVEL%"=="0" goto :no_winget
echo Upgrading all programs via winget.
winget upgrade --all --silent --disable-interactivity --accept-package-agreements --accept-source-agreements
set "RC=%ERRORLEVEL%"
if "%RC%"=="0" goto :done
rem 0x8A15002B: no applicable upgrade, everything is already current.
if "%RC%"=="-1978335189" goto :done
echo ERROR: winget upgrade ended with exit code %RC%; at least one upgrade failed.
exit /b %RC%

:done
echo All programs are up to date.
exit /b 0

:no_winget
echo ERROR: winget is not available for this account.
exit /b 1
