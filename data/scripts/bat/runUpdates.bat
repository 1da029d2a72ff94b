@echo off
rem The unattended Windows Update loop. Runs from the machine data folder, at
rem once after the set-up and then at every logon through the scheduled task
rem VoradoRivaUpdateLoop (elevated, also on battery). Each round installs the
rem Windows, Microsoft product and driver updates that Microsoft Update offers
rem and upgrades the other programs through winget, then restarts the PC when
rem an update needs it, at most 5 times. The loop ends when nothing is left to
rem install, when the same update is offered again after it was installed (it
rem failed and would only loop), after the 5th restart, or on stop.flag. Then it
rem removes the task, restores the services the preparation had to enable,
rem cleans up and starts VoradoRiva again.
rem Its own files (restart counter, update lists, log, the program copy) live
rem in the subfolder UpdateLoop, which only administrators can change.
setlocal EnableExtensions DisableDelayedExpansion
title VoradoRiva Update Loop
rem Nothing is run from this folder, which users may write: every tool is
rem named by its full path and the current folder is the system folder,
rem which the program started at the end inherits.
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1

set "LOOP_DIR=%~dp0"
set "STATE=%~dp0UpdateLoop"
set "STOP_FLAG=%~dp0stop.flag"
set "COUNTER=%STATE%\restart_count.txt"
set "PENDING=%STATE%\pending_updates.txt"
set "INSTALLED=%STATE%\installed_updates.txt"
set "RESTORE=%STATE%\restore_services.txt"
set "LOOP_LOG=%STATE%\update_loop.log"
set "PROGRAM=%STATE%\App\VoradoRiva.exe"
set "TASK_NAME=VoradoRivaUpdateLoop"
set "MAX_RESTARTS=5"
set "PS=%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command"
rem Keeps the PC awake while this PowerShell process runs; the request ends
rem with the process, so nothing is left to restore.
set "PS_AWAKE=$q=[char]34; Add-Type -Namespace VoradoRiva -Name Power -MemberDefinition ('[DllImport(' + $q + 'kernel32.dll' + $q + ')] public static extern uint SetThreadExecutionState(uint f);'); [void][VoradoRiva.Power]::SetThreadExecutionState([uint32]2147483649)"
rem One line "UPDATE <hash of the title>" per offered update (safe to compare
rem in cmd; other output, such as module warnings, is ignored) and, in the
rem log, the title itself.
set "PS_SCAN=$ErrorActionPreference='Stop'; try { Import-Module PSWindowsUpdate; $sha = [Security.Cryptography.SHA1]::Create(); foreach ($u in @(Get-WindowsUpdate -MicrosoftUpdate)) { Add-Content -LiteralPath $env:LOOP_LOG -Encoding UTF8 -Value ('    offered: ' + $u.KB + ' ' + $u.Title); 'UPDATE ' + [BitConverter]::ToString($sha.ComputeHash([Text.Encoding]::UTF8.GetBytes([string]$u.Title))).Replace('-', '') }; exit 0 } catch { Add-Content -LiteralPath $env:LOOP_LOG -Encoding UTF8 -Value ('    search failed: ' + $_); exit 1 }"
rem Installs without any prompt and without restarting; exit code 3010 when a
rem restart is needed. winget then upgrades the other installed programs.
set "PS_INSTALL=$ErrorActionPreference='Stop'; try { Import-Module PSWindowsUpdate; foreach ($r in @(Install-WindowsUpdate -MicrosoftUpdate -AcceptAll -IgnoreReboot)) { Add-Content -LiteralPath $env:LOOP_LOG -Encoding UTF8 -Value ('    ' + $r.Result + ': ' + $r.KB + ' ' + $r.Title) }; if (Get-Command winget -ErrorAction SilentlyContinue) { winget upgrade --all --silent --disable-interactivity --accept-package-agreements --accept-source-agreements | Out-Null; Add-Content -LiteralPath $env:LOOP_LOG -Encoding UTF8 -Value ('    winget upgrade ended with exit code ' + $LASTEXITCODE) }; if (Get-WURebootStatus -Silent) { exit 3010 }; exit 0 } catch { Add-Content -LiteralPath $env:LOOP_LOG -Encoding UTF8 -Value ('    installation failed: ' + $_); exit 1 }"

if not exist "%STATE%\" (
  echo The update loop was not set up: "%STATE%" is missing.
  exit /b 2
)
call :log "Update loop round started."

:round
if exist "%STOP_FLAG%" goto :stopped
set "RESTARTS=0"
if exist "%COUNTER%" set /p RESTARTS=<"%COUNTER%"
rem Anything but a number counts as 0.
set /a RESTARTS=RESTARTS+0 >nul 2>&1

call :log "Searching for updates (restarts so far: %RESTARTS%)."
%PS% "%PS_AWAKE%; %PS_SCAN%" >"%PENDING%"
if not "%ERRORLEVEL%"=="0" (
  call :finish "The update search failed; see the lines above."
  exit /b 1
)
call :count_lines "%PENDING%"
if "%LINES%"=="0" goto :no_updates
call :find_repeated
if defined REPEATED (
  call :finish "An update that was installed before is offered again; it does not install, so the loop stops here."
  exit /b 1
)
if exist "%STOP_FLAG%" goto :stopped

call :log "Installing %LINES% update(s) and upgrading programs."
%PS% "%PS_AWAKE%; %PS_INSTALL%"
set "RESULT=%ERRORLEVEL%"
copy /y "%PENDING%" "%INSTALLED%" >nul
if exist "%STOP_FLAG%" goto :stopped
if "%RESULT%"=="3010" goto :restart
if not "%RESULT%"=="0" (
  call :finish "The installation failed; see the lines above."
  exit /b 1
)
rem Installed without a restart: search again, more may be offered now.
goto :round

:restart
if %RESTARTS% GEQ %MAX_RESTARTS% (
  call :finish "Updates are waiting for a restart, but the loop has already restarted %MAX_RESTARTS% times. Restart and run Windows Update by hand."
  exit /b 1
)
set /a RESTARTS+=1
>"%COUNTER%" echo %RESTARTS%
call :log "Restarting (restart %RESTARTS% of %MAX_RESTARTS%)."
%SystemRoot%\System32\shutdown.exe /r /t 60 /c "VoradoRiva is installing updates; the PC restarts in one minute."
if not "%ERRORLEVEL%"=="0" (
  call :finish "The restart could not be started."
  exit /b 1
)
exit /b 0

:no_updates
call :log "No more updates are offered; upgrading the other programs."
%PS% "%PS_AWAKE%; if (Get-Command winget -ErrorAction SilentlyContinue) { winget upgrade --all --silent --disable-interactivity --accept-package-agreements --accept-source-agreements | Out-Null; Add-Content -LiteralPath $env:LOOP_LOG -Encoding UTF8 -Value ('    winget upgrade ended with exit code ' + $LASTEXITCODE) }"
call :finish "All updates are installed."
exit /b 0

:stopped
call :log "stop.flag found: the loop was stopped."
call :finish "Stopped on request."
exit /b 0

rem Ends the loop: task, services, files, then VoradoRiva again. The stop flag
rem stays while the task could not be removed (no administrator rights), so
rem that the next elevated run at logon finishes the clean-up.
:finish
call :log "%~1"
%SystemRoot%\System32\schtasks.exe /delete /tn "%TASK_NAME%" /f >nul 2>&1
set "TASK_REMOVED=%ERRORLEVEL%"
%SystemRoot%\System32\schtasks.exe /query /tn "%TASK_NAME%" >nul 2>&1
if "%ERRORLEVEL%"=="0" set "TASK_REMOVED=1"
if not "%TASK_REMOVED%"=="0" call :log "The task %TASK_NAME% could not be removed; run this as administrator."
if exist "%RESTORE%" call :restore_services
for %%f in ("%COUNTER%" "%PENDING%" "%INSTALLED%") do if exist "%%~f" del /f /q "%%~f" >nul 2>&1
if "%TASK_REMOVED%"=="0" if exist "%STOP_FLAG%" del /f /q "%STOP_FLAG%" >nul 2>&1
call :log "Update loop ended."
if exist "%PROGRAM%" start "" "%PROGRAM%"
exit /b 0

rem Puts back the start type of each service the preparation had to enable:
rem one "name start-type" pair per line, written by prepare_system.bat.
:restore_services
for /f "usebackq tokens=1,2" %%s in ("%RESTORE%") do call :restore_service "%%s" "%%t"
del /f /q "%RESTORE%" >nul 2>&1
exit /b 0

:restore_service
%SystemRoot%\System32\sc.exe config "%~1" start= %~2 >nul 2>&1
if "%ERRORLEVEL%"=="0" (call :log "Service %~1 set back to %~2.") else call :log "Service %~1 could not be set back to %~2."
exit /b 0

rem Sets REPEATED when a line of the new list was already in the list that was
rem installed before.
:find_repeated
set "REPEATED="
if not exist "%INSTALLED%" exit /b 0
for /f "usebackq tokens=1,2" %%a in ("%PENDING%") do if "%%a"=="UPDATE" call :is_installed %%b
exit /b 0

:is_installed
for /f "usebackq tokens=1,2" %%a in ("%INSTALLED%") do if /i "%%b"=="%~1" if "%%a"=="UPDATE" set "REPEATED=%~1"
exit /b 0

:count_lines
set "LINES=0"
for /f "usebackq tokens=1" %%a in ("%~1") do if "%%a"=="UPDATE" set /a LINES+=1
exit /b 0

:log
>>"%LOOP_LOG%" echo [%DATE% %TIME%] %~1
echo [%TIME%] %~1
exit /b 0
