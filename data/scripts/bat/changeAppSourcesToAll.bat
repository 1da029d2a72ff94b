@echo off
rem Lets apps be installed from anywhere, not only from the Microsoft Store
rem (Settings, Apps, "Choose where to get apps").
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\reg.exe add "HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer" /v AicEnabled /t REG_SZ /d Anywhere /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
echo Apps may now come from any source.
exit /b 0

:failed
echo ERROR: could not change the app source setting; administrator rights are needed.
exit /b 1
