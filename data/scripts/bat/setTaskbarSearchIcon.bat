@echo off
rem Shows the taskbar search as an icon only for the current user. Explorer picks
rem it up when the deployment's last step refreshes it.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "KEY=HKCU\Software\Microsoft\Windows\CurrentVersion\Search"
%SystemRoot%\System32\reg.exe add "%KEY%" /v SearchboxTaskbarMode /t REG_DWORD /d 1 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
rem Newer Windows 11 builds read the cached copy of the mode.
%SystemRoot%\System32\reg.exe add "%KEY%" /v SearchboxTaskbarModeCache /t REG_DWORD /d 1 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
echo Taskbar search shows as an icon.
exit /b 0

:failed
echo ERROR: could not change the taskbar search setting.
exit /b 1
