@echo off
rem Finds and removes adware and junkware with AdwCleaner from the company file
rem server, through its documented command line (no prompts, no restart).
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
if not exist "%~dp0..\company.cmd" goto :no_company
call "%~dp0..\company.cmd"
if not defined VR_ADWCLEANER_PATH goto :not_configured
if not defined VORADORIVA_DOWNLOADS goto :no_download_folder
set "TOOL=%VORADORIVA_DOWNLOADS%\adwcleaner.exe"
call "%~dp0lib\download.cmd" "%VR_BASE_URL%%VR_ADWCLEANER_PATH%" "%TOOL%"
if not "%ERRORLEVEL%"=="0" exit /b
call "%~dp0lib\verifySignature.cmd" "%TOOL%" ""
if not "%ERRORLEVEL%"=="0" goto :rejected
echo Scanning and cleaning, this can take several minutes.
"%TOOL%" /eula /clean /noreboot
set "RC=%ERRORLEVEL%"
del /f /q "%TOOL%" >nul 2>&1
if not "%RC%"=="0" goto :failed
echo AdwCleaner finished. Its report is in %SystemDrive%\AdwCleaner\Logs.
exit /b 0

:failed
echo ERROR: AdwCleaner ended with exit code %RC%.
exit /b %RC%

:no_company
echo ERROR: company.cmd is missing beside the scripts.
exit /b 1

:not_configured
echo ERROR: the company file names no AdwCleaner download.
exit /b 1

:rejected
del /f /q "%TOOL%" >nul 2>&1
echo ERROR: AdwCleaner was not run.
exit /b 1

:no_download_folder
echo ERROR: VoradoRiva gave no download folder (VORADORIVA_DOWNLOADS).
exit /b 1
