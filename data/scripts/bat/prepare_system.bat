@echo off
rem Prepares the PC for the Windows Update loop, once per set-up, before the
rem task exists. Exit codes: 0 ready; 1 not run as administrator; 2 a group
rem policy forces a PowerShell execution policy that blocks the loop; 3 a
rem service that Windows Update needs could not be enabled or started; 4 TLS
rem 1.2 could not be enabled for .NET (PowerShell Gallery downloads).
rem Every PowerShell call of the loop passes -ExecutionPolicy Bypass for its
rem own process, so the machine's policy is not changed.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "STATE=C:\VoradoRiva\UpdateLoop"
if defined PROGRAMDATA set "STATE=%PROGRAMDATA%\VoradoRiva\UpdateLoop"
set "RESTORE=%STATE%\restore_services.txt"
set "PS=%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command"

echo Preparing this PC for the Windows Update loop...

rem Only an elevated process may change services and HKLM.
%SystemRoot%\System32\reg.exe query "HKU\S-1-5-19" >nul 2>&1
if not "%ERRORLEVEL%"=="0" (
  echo This needs administrator rights. Start VoradoRiva as administrator.
  exit /b 1
)

rem A policy scope overrides -ExecutionPolicy Bypass.
%PS% "$p = @('MachinePolicy', 'UserPolicy') | ForEach-Object { Get-ExecutionPolicy -Scope $_ } | Where-Object { $_ -in 'Restricted', 'AllSigned' }; if ($p) { exit 2 }; exit 0"
if "%ERRORLEVEL%"=="2" (
  echo A group policy forces the PowerShell execution policy; the update loop cannot run.
  exit /b 2
)

rem Windows PowerShell uses TLS 1.2, which the PowerShell Gallery requires,
rem only with strong cryptography enabled for .NET.
set "TLS_FAILED=0"
for %%k in ("HKLM\SOFTWARE\Microsoft\.NETFramework\v4.0.30319" "HKLM\SOFTWARE\Wow6432Node\Microsoft\.NETFramework\v4.0.30319") do (
  %SystemRoot%\System32\reg.exe add %%k /v SchUseStrongCrypto /t REG_DWORD /d 1 /f >nul 2>&1
  if errorlevel 1 set "TLS_FAILED=1"
  %SystemRoot%\System32\reg.exe add %%k /v SystemDefaultTlsVersions /t REG_DWORD /d 1 /f >nul 2>&1
  if errorlevel 1 set "TLS_FAILED=1"
)
if "%TLS_FAILED%"=="1" (
  echo TLS 1.2 could not be enabled for .NET.
  exit /b 4
)

rem The services Windows Update needs: Windows Update, Background Intelligent
rem Transfer, Cryptographic Services, Windows Modules Installer and the Update
rem Orchestrator. A disabled one is set to start on demand; its old start type
rem goes into the restore list, which the loop applies again when it ends.
%PS% "$ErrorActionPreference='Stop'; try { $changed = @(); foreach ($n in 'wuauserv', 'bits', 'cryptsvc', 'TrustedInstaller', 'UsoSvc') { $s = Get-Service -Name $n -ErrorAction SilentlyContinue; if (-not $s) { continue }; if ($s.StartType -eq 'Disabled') { Set-Service -Name $n -StartupType Manual; $changed += ($n + ' disabled') } }; foreach ($n in 'wuauserv', 'bits', 'cryptsvc') { Start-Service -Name $n }; if ($changed.Count -gt 0) { Add-Content -LiteralPath $env:RESTORE -Encoding Ascii -Value $changed }; exit 0 } catch { Write-Output ('Service error: ' + $_); exit 3 }"
if not "%ERRORLEVEL%"=="0" (
  echo A service that Windows Update needs could not be enabled or started.
  exit /b 3
)

echo The PC is ready for the update loop.
exit /b 0
