@echo off
rem Installs VelmorHelp Norvale from the company file server (installer named in the company file).
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
if not exist "%~dp0..\company.cmd" goto :no_company
call "%~dp0..\company.cmd"
call "%~dp0lib\installFromCompanyServer.cmd" "VelmorHelp Norvale" "%VR_VELMORHELP_NORVALE_INSTALLER_PATH%" "%VR_VELMORHELP_NORVALE_INSTALLER_ARGS%"
exit /b %ERRORLEVEL%

:no_company
echo ERROR: company.cmd is missing beside the scripts.
exit /b 1
