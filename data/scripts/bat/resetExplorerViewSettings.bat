@echo off
rem Resets the remembered folder views of Explorer (layout, sorting, grouping,
rem column widths) for the current user. Explorer builds them anew on its next start.
setlocal EnableExtensions DisableDelayedExpansion
set "FAILED=0"
for %%K in ("HKCU\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\Bags" "HKCU\Software\Classes\Local Settings\Software\Microsoft\Windows\Shell\BagMRU" "HKCU\Software\Microsoft\Windows\Shell\Bags" "HKCU\Software\Microsoft\Windows\Shell\BagMRU" "HKCU\Software\Microsoft\Windows\ShellNoRoam\Bags" "HKCU\Software\Microsoft\Windows\ShellNoRoam\BagMRU") do (
    reg query "%%~K" >nul 2>&1 && (reg delete "%%~K" /f >nul || set "FAILED=1")
)
if "%FAILED%"=="1" goto :failed
echo Explorer view settings are reset.
exit /b 0

:failed
echo ERROR: some Explorer view settings could not be removed.
exit /b 1
