@echo off
rem Turns off the Windows welcome experience after updates and the "finish
rem setting up your device" screen for the current user.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\reg.exe add "HKCU\Software\Microsoft\Windows\CurrentVersion\ContentDeliveryManager" /v SubscribedContent-310093Enabled /t REG_DWORD /d 0 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
%SystemRoot%\System32\reg.exe add "HKCU\Software\Microsoft\Windows\CurrentVersion\UserProfileEngagement" /v ScoobeSystemSettingEnabled /t REG_DWORD /d 0 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
echo Windows welcome experience is turned off.
exit /b 0

:failed
echo ERROR: could not write the welcome experience settings.
exit /b 1
