@echo off
rem Hides the "WindowsPowerShell" and "PowerShell" folders that PowerShell leaves
rem in the current user's Documents folder, if they exist. Their content stays.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "DOCS=%USERPROFILE%\Documents"
rem The Documents folder may be moved (OneDrive, another drive); the shell knows where.
for /f "tokens=2,*" %%A in ('%SystemRoot%\System32\reg.exe query "HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders" /v Personal 2^>nul ^| %SystemRoot%\System32\find.exe "REG_"') do call set "DOCS=%%B"
set "FAILED=0"
set "HIDDEN=0"
for %%N in (WindowsPowerShell PowerShell) do if exist "%DOCS%\%%N\" call :hide "%DOCS%\%%N"
if "%FAILED%"=="1" goto :failed
if "%HIDDEN%"=="0" echo There is no PowerShell folder in Documents.
exit /b 0

:hide
%SystemRoot%\System32\attrib.exe +h "%~1" >nul
if not "%ERRORLEVEL%"=="0" (
    set "FAILED=1"
    exit /b 0
)
set /a HIDDEN+=1
echo Hidden: %~nx1
exit /b 0

:failed
echo ERROR: a PowerShell folder could not be hidden.
exit /b 1
