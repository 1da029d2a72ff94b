@echo off
rem Clears the list of commands typed into the Run dialog (Win+R) for the current user.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "KEY=HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\RunMRU"
%SystemRoot%\System32\reg.exe query "%KEY%" >nul 2>&1
if not "%ERRORLEVEL%"=="0" goto :done
%SystemRoot%\System32\reg.exe delete "%KEY%" /va /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed

:done
echo Run history cleared.
exit /b 0

:failed
echo ERROR: the Run history could not be cleared.
exit /b 1
