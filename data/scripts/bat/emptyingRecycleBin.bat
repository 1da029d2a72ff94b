@echo off
rem Empties the recycle bin of every user on every local fixed drive. Windows
rem creates the recycle bin folder again when a file is next deleted.
setlocal EnableExtensions DisableDelayedExpansion
set "DRIVES="
for /f "delims=" %%D in ('powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "(Get-CimInstance -ClassName Win32_LogicalDisk -Filter 'DriveType=3').DeviceID" 2^>nul') do call :add_drive %%D
if not defined DRIVES set "DRIVES=%SystemDrive%"
set "FAILED=0"
for %%L in (%DRIVES%) do if exist "%%L\$Recycle.Bin\" (
    rd /s /q "%%L\$Recycle.Bin" >nul 2>&1
    if exist "%%L\$Recycle.Bin\*" call :check_empty %%L
)
if "%FAILED%"=="1" goto :failed
echo Recycle bin emptied on %DRIVES%.
exit /b 0

:add_drive
set "DRIVES=%DRIVES% %1"
exit /b 0

:check_empty
rem Only the empty per-user folders of files still open may remain.
dir /a-d /s /b "%1\$Recycle.Bin" 2>nul | find /v "desktop.ini" >nul && set "FAILED=1"
exit /b 0

:failed
echo ERROR: some files in the recycle bin could not be deleted, they may be in use.
exit /b 1
