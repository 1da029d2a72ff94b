@echo off
rem Adds "End task" to the context menu of taskbar buttons for the current user.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\reg.exe add "HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced\TaskbarDeveloperSettings" /v TaskbarEndTask /t REG_DWORD /d 1 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
echo End task is enabled in the taskbar context menu.
exit /b 0

:failed
echo ERROR: could not enable End task.
exit /b 1
