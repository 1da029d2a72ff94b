@echo off
rem Clears the addresses typed into Explorer's address bar for the current user.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "KEY=HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\TypedPaths"
%SystemRoot%\System32\reg.exe query "%KEY%" >nul 2>&1
if not "%ERRORLEVEL%"=="0" goto :done
%SystemRoot%\System32\reg.exe delete "%KEY%" /va /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed

:done
echo Explorer address bar history cleared.
exit /b 0

:failed
echo ERROR: the address bar history could not be cleared.
exit /b 1
