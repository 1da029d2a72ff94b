@echo off
rem Turns off Microsoft Defender's blocking of potentially unwanted apps, which
rem stops legitimate tools that technicians install.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "$svc = Get-Service -Name WinDefend -ErrorAction SilentlyContinue; if (-not $svc -or $svc.Status -ne 'Running') { 'Microsoft Defender is not active; there is no PUA protection to turn off.'; exit 0 }; try { Set-MpPreference -PUAProtection Disabled -ErrorAction Stop; $state = (Get-MpPreference -ErrorAction Stop).PUAProtection } catch { 'ERROR: ' + $_.Exception.Message; exit 1 }; if ($state -ne 0) { 'ERROR: PUA protection is still on, value ' + $state + '; a policy may enforce it.'; exit 1 }; 'PUA protection is turned off.'; exit 0"
exit /b %ERRORLEVEL%
