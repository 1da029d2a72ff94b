@echo off
rem Empties the recycle bin of every user on every local fixed drive. Windows
rem creates the recycle bin folder again when a file is next deleted.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "DRIVES="
for /f "delims=" %%D in ('%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "(Get-CimInstance -ClassName Win32_LogicalDisk -Filter 'DriveType=3').DeviceID" 2^>nul') do call :add_drive %%D
if not defined DRIVES set "DRIVES= %SystemDrive%"
set "FAILED=0"
for %%L in (%DRIVES%) do call :empty_drive %%L
if "%FAILED%"=="1" goto :failed
echo Recycle bin emptied on%DRIVES%.
exit /b 0

:add_drive
rem Only drive letters such as C: are taken from the answer.
echo %~1| %SystemRoot%\System32\findstr.exe /r /x "[A-Za-z]:" >nul
if "%ERRORLEVEL%"=="0" set "DRIVES=%DRIVES% %~1"
exit /b 0

:empty_drive
if not exist "%~1\$Recycle.Bin\" exit /b 0
rd /s /q "%~1\$Recycle.Bin" >nul 2>&1
if not exist "%~1\$Recycle.Bin\" exit /b 0
rem Files still in use stay; anything else left over is a failure.
for /f "delims=" %%F in ('dir /a-d /s /b "%~1\$Recycle.Bin" 2^>nul ^| %SystemRoot%\System32\find.exe /v /i "desktop.ini"') do (
    set "FAILED=1"
    exit /b 0
)
exit /b 0

:failed
echo ERROR: some files in the recycle bin could not be deleted, they may be in use.
exit /b 1
