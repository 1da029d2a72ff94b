@echo off
rem Turns off Fast Startup (hybrid shutdown), so that a shutdown really ends the
rem session and drivers and updates are loaded fresh at the next start.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\reg.exe add "HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Power" /v HiberbootEnabled /t REG_DWORD /d 0 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
echo Fast Startup is turned off.
exit /b 0

:failed
echo ERROR: could not change the Fast Startup setting; administrator rights are needed.
exit /b 1
