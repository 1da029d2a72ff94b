@echo off
rem Runs Disk Cleanup unattended with a fixed set of categories. The Downloads
rem folder, previous Windows installations and old drivers are never selected.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "CACHES=HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\VolumeCaches"
rem Profile 99 of cleanmgr /sageset, stored as StateFlags0099 = 2 per category.
set "FLAG=StateFlags0099"
set "FAILED=0"
for %%C in ("Active Setup Temp Folders" "D3D Shader Cache" "Delivery Optimization Files" "Diagnostic Data Viewer database files" "Downloaded Program Files" "Internet Cache Files" "Old ChkDsk Files" "Recycle Bin" "Setup Log Files" "System error memory dump files" "System error minidump files" "Temporary Files" "Temporary Setup Files" "Thumbnail Cache" "Update Cleanup" "Upgrade Discarded Files" "Windows Defender" "Windows Error Reporting Files" "Windows Upgrade Log Files") do call :select "%%~C"
if "%FAILED%"=="1" goto :no_admin
if not exist "%SystemRoot%\System32\cleanmgr.exe" goto :no_cleanmgr
echo Running Disk Cleanup, this can take a while.
%SystemRoot%\System32\cleanmgr.exe /sagerun:99
set "RC=%ERRORLEVEL%"
if not "%RC%"=="0" goto :failed
echo Disk Cleanup finished.
exit /b 0

:select
%SystemRoot%\System32\reg.exe query "%CACHES%\%~1" >nul 2>&1
if not "%ERRORLEVEL%"=="0" exit /b 0
%SystemRoot%\System32\reg.exe add "%CACHES%\%~1" /v %FLAG% /t REG_DWORD /d 2 /f >nul
if not "%ERRORLEVEL%"=="0" set "FAILED=1"
exit /b 0

:no_admin
echo ERROR: could not select the cleanup categories; administrator rights are needed.
exit /b 1

:no_cleanmgr
echo ERROR: Disk Cleanup is not installed on this system.
exit /b 1

:failed
echo ERROR: Disk Cleanup ended with exit code %RC%.
exit /b %RC%
