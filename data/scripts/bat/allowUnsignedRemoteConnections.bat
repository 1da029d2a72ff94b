@echo off
rem Lets Remote Desktop open .rdp connection files from unknown (unsigned) and
rem from valid publishers without blocking them, for the machine and the current user.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
for %%K in ("HKLM\SOFTWARE\Policies\Microsoft\Windows NT\Terminal Services" "HKCU\Software\Policies\Microsoft\Windows NT\Terminal Services") do (
    %SystemRoot%\System32\reg.exe add "%%~K" /v AllowUnsignedFiles /t REG_DWORD /d 1 /f >nul
    if errorlevel 1 goto :failed
    %SystemRoot%\System32\reg.exe add "%%~K" /v AllowSignedFiles /t REG_DWORD /d 1 /f >nul
    if errorlevel 1 goto :failed
)
echo Unsigned remote connection files are allowed.
exit /b 0

:failed
echo ERROR: could not write the Remote Desktop policy; administrator rights are needed.
exit /b 1
