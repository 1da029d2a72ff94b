@echo off
rem Schedules the Windows Memory Diagnostic for the next restart only: the boot
rem manager starts it once and then boots Windows as usual.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\bcdedit.exe /bootsequence {memdiag}
set "RC=%ERRORLEVEL%"
if not "%RC%"=="0" goto :failed
echo The memory check runs at the next restart.
exit /b 0

:failed
echo ERROR: bcdedit ended with exit code %RC%; administrator rights are needed.
exit /b %RC%
