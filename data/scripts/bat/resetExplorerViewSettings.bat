@echo off
rem Resets the remembered folder views of Explorer (layout, sorting, grouping,
rem column widths) for the current user. Explorer builds them anew on its next start.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "FAILED=0"
for %%K in ("HKCU\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\Bags" "HKCU\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\BagMRU" "HKCU\Software\Microsoft\Windows\Shell\Bags" "HKCU\Software\Microsoft\Windows\Shell\BagMRU" "HKCU\Software\Microsoft\Windows\ShellNoRoam\Bags" "HKCU\Software\Microsoft\Windows\ShellNoRoam\BagMRU") do call :delete_key "%%~K"
if "%FAILED%"=="1" goto :failed
echo Explorer view settings are reset.
exit /b 0

:delete_key
%SystemRoot%\System32\reg.exe query "%~1" >nul 2>&1
if not "%ERRORLEVEL%"=="0" exit /b 0
%SystemRoot%\System32\reg.exe delete "%~1" /f >nul
if not "%ERRORLEVEL%"=="0" set "FAILED=1"
exit /b 0

:failed
echo ERROR: some Explorer view settings could not be removed.
exit /b 1
