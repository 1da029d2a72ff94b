@echo off
rem First step of every deployment: checks administrator rights, puts back power
rem timeouts that an earlier version left at "never", and makes sure winget is
rem registered for this account. Every part runs even when an earlier one failed.
rem The program keeps the PC awake while a run lasts; no script changes the
rem power settings.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "FAILED=0"

set "ADMIN=0"
%SystemRoot%\System32\net.exe session >nul 2>&1
if "%ERRORLEVEL%"=="0" set "ADMIN=1"
rem net session needs the Server service; fltmc answers without it.
if "%ADMIN%"=="1" goto :admin_known
%SystemRoot%\System32\fltmc.exe >nul 2>&1
if "%ERRORLEVEL%"=="0" set "ADMIN=1"
:admin_known
if "%ADMIN%"=="1" echo Running with administrator rights.
if "%ADMIN%"=="0" echo ERROR: not running with administrator rights; most tasks will fail.
if "%ADMIN%"=="0" set "FAILED=1"

set "DATA_DIR=C:\VoradoRiva"
if defined PROGRAMDATA set "DATA_DIR=%PROGRAMDATA%\VoradoRiva"
set "BACKUP=%DATA_DIR%\power_timeouts_backup.txt"
if exist "%BACKUP%" call :restore_leftover_timeouts

rem Taskbar pins prepared by a run that ended before its last step are not this
rem run's: the last step applies only what this run prepares.
if defined ProgramFiles if exist "%ProgramFiles%\VoradoRiva\TaskbarLayout.xml" del /f /q "%ProgramFiles%\VoradoRiva\TaskbarLayout.xml" >nul 2>&1

echo Registering winget for this account.
%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "try { Add-AppxPackage -RegisterByFamilyName -MainPackage Microsoft.DesktopAppInstaller_8wekyb3d8bbwe -ErrorAction Stop } catch { 'Warning: winget registration failed: ' + $_.Exception.Message }"
set "WINGET=0"
%SystemRoot%\System32\where.exe winget >nul 2>&1
if "%ERRORLEVEL%"=="0" set "WINGET=1"
if exist "%LOCALAPPDATA%\Microsoft\WindowsApps\winget.exe" set "WINGET=1"
if "%WINGET%"=="0" (
    echo ERROR: winget is not available; program installations through winget will fail.
    set "FAILED=1"
)
if "%WINGET%"=="1" echo winget is available.

if "%FAILED%"=="1" exit /b 1
echo Preparation finished.
exit /b 0

:restore_leftover_timeouts
rem Earlier versions set the timeouts to "never" here and left the old values in
rem this file for their last step, which a cancelled or crashed run never
rem reached. Every user may write to the folder, so only a file an elevated run
rem wrote (owner Administrators) is used, once, and read as data, never run.
set "BACKUP_FILE=%BACKUP%"
%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "if ((Get-Acl -LiteralPath $env:BACKUP_FILE).GetOwner([System.Security.Principal.SecurityIdentifier]).Value -eq 'S-1-5-32-544') { exit 0 } else { exit 1 }"
if "%ERRORLEVEL%"=="0" goto :restore_trusted
echo Ignoring saved power timeouts that no administrator wrote.
goto :drop_backup
:restore_trusted
set "RESTORE_FAILED=0"
for /f "usebackq tokens=1,2 delims==" %%A in ("%BACKUP%") do (
    set "SECONDS="
    set /a "SECONDS=%%B" >nul 2>&1
    for %%N in (STANDBY HIBERNATE MONITOR) do if /i "%%A"=="%%N" call :restore_one %%N
)
%SystemRoot%\System32\powercfg.exe /setactive SCHEME_CURRENT >nul 2>&1
if not "%ERRORLEVEL%"=="0" set "RESTORE_FAILED=1"
if "%RESTORE_FAILED%"=="0" echo Power timeouts left by an earlier run restored.
if "%RESTORE_FAILED%"=="1" echo Warning: the power timeouts left by an earlier run could not be restored completely.
:drop_backup
del /f /q "%BACKUP%" >nul 2>&1
exit /b 0

:restore_one
if not defined SECONDS goto :bad_entry
if %SECONDS% LSS 0 goto :bad_entry
if "%1"=="STANDBY" %SystemRoot%\System32\powercfg.exe /setacvalueindex SCHEME_CURRENT SUB_SLEEP STANDBYIDLE %SECONDS% >nul 2>&1
if "%1"=="HIBERNATE" %SystemRoot%\System32\powercfg.exe /setacvalueindex SCHEME_CURRENT SUB_SLEEP HIBERNATEIDLE %SECONDS% >nul 2>&1
if "%1"=="MONITOR" %SystemRoot%\System32\powercfg.exe /setacvalueindex SCHEME_CURRENT SUB_VIDEO VIDEOIDLE %SECONDS% >nul 2>&1
rem Hibernation may be switched off entirely; its timeout is restored where it can be.
if not "%ERRORLEVEL%"=="0" if not "%1"=="HIBERNATE" set "RESTORE_FAILED=1"
exit /b 0

:bad_entry
set "RESTORE_FAILED=1"
exit /b 0
