@echo off
rem Repairs the Windows component store with DISM and then the protected system
rem files with SFC. Needs administrator rights and takes a while.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
echo Repairing the component store with DISM.
%SystemRoot%\System32\Dism.exe /Online /Cleanup-Image /RestoreHealth /NoRestart
set "RC=%ERRORLEVEL%"
rem 3010: repaired, a restart completes it.
if "%RC%"=="3010" set "RC=0"
if not "%RC%"=="0" goto :dism_failed
echo Checking the system files with SFC.
%SystemRoot%\System32\sfc.exe /scannow
set "RC=%ERRORLEVEL%"
if not "%RC%"=="0" goto :sfc_failed
echo System files are checked and repaired.
exit /b 0

:dism_failed
echo ERROR: DISM ended with exit code %RC%; details in %SystemRoot%\Logs\DISM\dism.log.
exit /b %RC%

:sfc_failed
echo ERROR: SFC ended with exit code %RC%; details in %SystemRoot%\Logs\CBS\CBS.log.
exit /b %RC%
