@echo off
rem Removes Widgets (Windows 11) and News and interests (Windows 10) from the
rem taskbar. Runs without output pipes and starts nothing that stays behind; the
rem button disappears when the deployment's last step refreshes Explorer.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\reg.exe add "HKLM\SOFTWARE\Policies\Microsoft\Dsh" /v AllowNewsAndInterests /t REG_DWORD /d 0 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
%SystemRoot%\System32\reg.exe add "HKLM\SOFTWARE\Policies\Microsoft\Windows\Windows Feeds" /v EnableFeeds /t REG_DWORD /d 0 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
rem Current Windows 11 builds protect the per-user button value; the policy above
rem covers those, so a refusal here is expected and ignored.
%SystemRoot%\System32\reg.exe add "HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Advanced" /v TaskbarDa /t REG_DWORD /d 0 /f >nul 2>&1
%SystemRoot%\System32\taskkill.exe /f /im Widgets.exe >nul 2>&1
echo Widgets are removed from the taskbar.
exit /b 0

:failed
echo ERROR: could not write the Widgets policy; administrator rights are needed.
exit /b 1
