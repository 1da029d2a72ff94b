@echo off
rem Makes the Registry Editor forget the key it showed last, for the current user.
setlocal EnableExtensions DisableDelayedExpansion
set "KEY=HKCU\Software\Microsoft\Windows\CurrentVersion\Applets\Regedit"
reg query "%KEY%" /v LastKey >nul 2>&1
if not "%ERRORLEVEL%"=="0" goto :done
reg delete "%KEY%" /v LastKey /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed

:done
echo Registry Editor history cleared.
exit /b 0

:failed
echo ERROR: the Registry Editor history could not be cleared.
exit /b 1
