@echo off
rem Makes the Registry Editor forget the key it showed last, for the current user.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "KEY=HKCU\Software\Microsoft\Windows\CurrentVersion\Applets\Regedit"
%SystemRoot%\System32\reg.exe query "%KEY%" /v LastKey >nul 2>&1
if not "%ERRORLEVEL%"=="0" goto :done
%SystemRoot%\System32\reg.exe delete "%KEY%" /v LastKey /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed

:done
echo Registry Editor history cleared.
exit /b 0

:failed
echo ERROR: the Registry Editor history could not be cleared.
exit /b 1
