@echo off
rem Sets the company's colour scheme (dark or light) for Windows and apps of the
rem current user.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
if not exist "%~dp0..\company.cmd" goto :no_company
call "%~dp0..\company.cmd"
set "LIGHT="
if /i "%VR_COLOR_SCHEME%"=="dark" set "LIGHT=0"
if /i "%VR_COLOR_SCHEME%"=="light" set "LIGHT=1"
if not defined LIGHT goto :not_configured
set "KEY=HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
%SystemRoot%\System32\reg.exe add "%KEY%" /v AppsUseLightTheme /t REG_DWORD /d %LIGHT% /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
%SystemRoot%\System32\reg.exe add "%KEY%" /v SystemUsesLightTheme /t REG_DWORD /d %LIGHT% /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
echo Colour scheme set to %VR_COLOR_SCHEME%.
exit /b 0

:no_company
echo ERROR: company.cmd is missing beside the scripts.
exit /b 1

:not_configured
echo ERROR: the company file names no colour scheme, dark or light.
exit /b 1

:failed
echo ERROR: could not write the colour scheme.
exit /b 1
