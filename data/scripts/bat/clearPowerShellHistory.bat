@echo off
rem Deletes the command history that PowerShell keeps for the current user (all
rem hosts, Windows PowerShell and PowerShell 7 alike).
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "HISTORY_DIR=%APPDATA%\Microsoft\Windows\PowerShell\PSReadLine"
if not exist "%HISTORY_DIR%\*_history.txt" goto :done
del /f /q "%HISTORY_DIR%\*_history.txt" >nul 2>&1
if exist "%HISTORY_DIR%\*_history.txt" goto :failed

:done
echo PowerShell history cleared.
exit /b 0

:failed
echo ERROR: the PowerShell history could not be deleted; a PowerShell window may still be open.
exit /b 1
