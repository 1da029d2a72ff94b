@echo off
rem Turns Smart App Control off (Windows 11). It blocks unsigned installers and
rem tools; once off, Windows cannot turn it on again without a reinstall. The
rem change is complete after the restart at the end of the deployment.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\reg.exe add "HKLM\SYSTEM\CurrentControlSet\Control\CI\Policy" /v VerifiedAndReputablePolicyState /t REG_DWORD /d 0 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
echo Smart App Control is turned off.
exit /b 0

:failed
echo ERROR: could not change Smart App Control; administrator rights are needed.
exit /b 1
