@echo off
rem First step of every deployment: checks administrator rights, keeps the PC
rem awake on mains power during the run (the previous timeouts are saved for the
rem last step, which restores them) and makes sure winget is registered for
rem this account. Every part runs even when an earlier one failed.
setlocal EnableExtensions DisableDelayedExpansion
set "FAILED=0"

set "ADMIN=0"
net session >nul 2>&1
if "%ERRORLEVEL%"=="0" set "ADMIN=1"
rem net session needs the Server service; fltmc answers without it.
if "%ADMIN%"=="1" goto :admin_known
fltmc >nul 2>&1
if "%ERRORLEVEL%"=="0" set "ADMIN=1"
:admin_known
if "%ADMIN%"=="1" echo Running with administrator rights.
if "%ADMIN%"=="0" echo ERROR: not running with administrator rights; most tasks will fail.
if "%ADMIN%"=="0" set "FAILED=1"

set "DATA_DIR=C:\VoradoRiva"
if defined PROGRAMDATA set "DATA_DIR=%PROGRAMDATA%\VoradoRiva"
if not exist "%DATA_DIR%\" mkdir "%DATA_DIR%" >nul 2>&1
set "BACKUP=%DATA_DIR%\power_timeouts_backup.txt"
rem A backup left by an unfinished run holds the values from before that run;
rem overwriting it with the zeros set by that run would lose them.
if not exist "%BACKUP%" goto :save
echo Keeping the power timeouts saved by an unfinished earlier run.
goto :keep_awake
:save
call :save_timeouts
if not "%ERRORLEVEL%"=="0" set "FAILED=1"
:keep_awake
set "AWAKE=1"
call :set_ac SUB_SLEEP STANDBYIDLE 0
if not "%ERRORLEVEL%"=="0" set "AWAKE=0"
rem Hibernation may be switched off entirely; then its timeout does not matter.
call :set_ac SUB_SLEEP HIBERNATEIDLE 0 >nul
call :set_ac SUB_VIDEO VIDEOIDLE 0
if not "%ERRORLEVEL%"=="0" set "AWAKE=0"
powercfg /setactive SCHEME_CURRENT >nul 2>&1
if not "%ERRORLEVEL%"=="0" set "AWAKE=0"
if "%AWAKE%"=="1" echo The PC stays awake on mains power until the deployment ends.
if "%AWAKE%"=="0" set "FAILED=1"

echo Registering winget for this account.
powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "try { Add-AppxPackage -RegisterByFamilyName -MainPackage Microsoft.DesktopAppInstaller_8wekyb3d8bbwe -ErrorAction Stop } catch { 'Warning: winget registration failed: ' + $_.Exception.Message }"
set "WINGET=0"
where winget >nul 2>&1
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

:save_timeouts
rem Values in seconds as "NAME=value" lines; the last step reads them as data.
set "STANDBY="
set "HIBERNATE="
set "MONITOR="
call :read_ac SUB_SLEEP STANDBYIDLE STANDBY
call :read_ac SUB_SLEEP HIBERNATEIDLE HIBERNATE
call :read_ac SUB_VIDEO VIDEOIDLE MONITOR
if not defined STANDBY if not defined MONITOR (
    echo ERROR: the current power timeouts could not be read.
    exit /b 1
)
type nul > "%BACKUP%.tmp"
if defined STANDBY >>"%BACKUP%.tmp" echo STANDBY=%STANDBY%
if defined HIBERNATE >>"%BACKUP%.tmp" echo HIBERNATE=%HIBERNATE%
if defined MONITOR >>"%BACKUP%.tmp" echo MONITOR=%MONITOR%
move /y "%BACKUP%.tmp" "%BACKUP%" >nul
if not "%ERRORLEVEL%"=="0" exit /b 1
echo Saved the power timeouts: standby %STANDBY% s, hibernate %HIBERNATE% s, screen %MONITOR% s.
exit /b 0

:read_ac
rem powercfg's labels are translated, but a timeout always lists its minimum,
rem maximum and increment first, so the fourth hex number is the AC value.
set "HEX_COUNT=0"
set "HEX_VALUE="
for /f "tokens=2 delims=:" %%V in ('powercfg /query SCHEME_CURRENT %1 %2 2^>nul ^| find "0x"') do call :take_hex %%V
if not defined HEX_VALUE exit /b 1
set /a "%3=%HEX_VALUE%"
exit /b 0

:take_hex
set /a HEX_COUNT+=1
if "%HEX_COUNT%"=="4" set "HEX_VALUE=%1"
exit /b 0

:set_ac
powercfg /setacvalueindex SCHEME_CURRENT %1 %2 %3 >nul 2>&1
if not "%ERRORLEVEL%"=="0" (
    echo ERROR: could not change the power setting %2.
    exit /b 1
)
exit /b 0
