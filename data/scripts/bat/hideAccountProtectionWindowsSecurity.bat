@echo off
rem Hides the "Account protection" area of Windows Security, which urges local
rem accounts to sign in with a Microsoft account.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\reg.exe add "HKLM\SOFTWARE\Policies\Microsoft\Windows Defender Security Center\Account protection" /v UILockdown /t REG_DWORD /d 1 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
echo Account protection is hidden in Windows Security.
exit /b 0

:failed
echo ERROR: could not write the Windows Security policy; administrator rights are needed.
exit /b 1
