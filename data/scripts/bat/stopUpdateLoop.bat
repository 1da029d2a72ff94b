@echo off
rem Ends the Windows Update loop early. Sets stop.flag, which the loop checks
rem between its steps, ends a loop window that is running now, and runs the
rem loop script once more: it sees the flag and cleans up (removes the task
rem VoradoRivaUpdateLoop, restores the services, starts VoradoRiva). Run it as
rem administrator: without that the task stays, and so does the flag, and the
rem loop's next elevated start at logon finishes the clean-up.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "LOOP_DIR=C:\VoradoRiva"
if defined PROGRAMDATA set "LOOP_DIR=%PROGRAMDATA%\VoradoRiva"

if not exist "%LOOP_DIR%\" (
  echo No update loop was set up on this PC.
  goto :end
)
type nul >"%LOOP_DIR%\stop.flag"
if not exist "%LOOP_DIR%\stop.flag" (
  echo The stop flag could not be written to "%LOOP_DIR%".
  goto :end
)
echo Stop flag set.

rem An installation that is cut short resumes at the next search of Windows
rem Update. An elevated console puts "Administrator: " before its title.
%SystemRoot%\System32\taskkill.exe /f /t /fi "WINDOWTITLE eq VoradoRiva Update Loop*" >nul 2>&1
%SystemRoot%\System32\taskkill.exe /f /t /fi "WINDOWTITLE eq Administrator:  VoradoRiva Update Loop*" >nul 2>&1
%SystemRoot%\System32\taskkill.exe /f /t /fi "WINDOWTITLE eq Administrator: VoradoRiva Update Loop*" >nul 2>&1

if exist "%LOOP_DIR%\runUpdates.bat" (
  call "%LOOP_DIR%\runUpdates.bat"
) else (
  %SystemRoot%\System32\schtasks.exe /delete /tn "VoradoRivaUpdateLoop" /f
)
%SystemRoot%\System32\schtasks.exe /query /tn "VoradoRivaUpdateLoop" >nul 2>&1
if "%ERRORLEVEL%"=="0" (
  echo The task VoradoRivaUpdateLoop is still registered: run this file as administrator.
) else (
  echo The update loop is stopped.
)

:end
rem Double-clicked from the desktop: keep the window open until a key is pressed.
pause
