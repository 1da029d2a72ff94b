@echo off
rem Installs Microsoft 365 Apps with the Office Deployment Tool and the company's
rem configuration file (which products, languages and update channel).
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
if not exist "%~dp0..\company.cmd" goto :no_company
call "%~dp0..\company.cmd"
if not defined VR_M365_CONFIG_PATH goto :not_configured
if not defined VORADORIVA_DOWNLOADS goto :no_download_folder
set "WORK=%VORADORIVA_DOWNLOADS%"
set "SETUP=%WORK%\odt-setup.exe"
set "CONFIG=%WORK%\m365-configuration.xml"
call "%~dp0lib\download.cmd" "%VR_BASE_URL%%VR_M365_CONFIG_PATH%" "%CONFIG%"
if not "%ERRORLEVEL%"=="0" exit /b
%SystemRoot%\System32\findstr.exe /i /c:"<Configuration" "%CONFIG%" >nul 2>&1
if not "%ERRORLEVEL%"=="0" goto :bad_config
call "%~dp0lib\download.cmd" "https://officecdn.microsoft.com/pr/wsus/setup.exe" "%SETUP%"
if not "%ERRORLEVEL%"=="0" exit /b
call "%~dp0lib\verifySignature.cmd" "%SETUP%" "Microsoft Corporation"
if not "%ERRORLEVEL%"=="0" goto :rejected
echo Installing Microsoft 365 Apps, this takes a while.
"%SETUP%" /configure "%CONFIG%"
set "RC=%ERRORLEVEL%"
del /f /q "%SETUP%" "%CONFIG%" >nul 2>&1
if "%RC%"=="0" (
    echo Microsoft 365 Apps are installed.
    exit /b 0
)
echo ERROR: the Office Deployment Tool ended with exit code %RC%.
exit /b %RC%

:no_company
echo ERROR: company.cmd is missing beside the scripts.
exit /b 1

:not_configured
echo ERROR: the company file names no Microsoft 365 configuration file.
exit /b 1

:bad_config
del /f /q "%CONFIG%" >nul 2>&1
echo ERROR: the downloaded file is no Office Deployment Tool configuration.
exit /b 1

:rejected
del /f /q "%SETUP%" "%CONFIG%" >nul 2>&1
echo ERROR: the Office Deployment Tool was not run.
exit /b 1

:no_download_folder
echo ERROR: VoradoRiva gave no download folder (VORADORIVA_DOWNLOADS).
exit /b 1
