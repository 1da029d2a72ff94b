@echo off
rem Writes the company's OEM support information (System, About and the classic
rem System control panel): manufacturer, support address, phone, hours and logo.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
if not exist "%~dp0..\company.cmd" goto :no_company
call "%~dp0..\company.cmd"
set "KEY=HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\OEMInformation"
if not defined VR_OEM_MANUFACTURER goto :not_configured
%SystemRoot%\System32\reg.exe add "%KEY%" /v Manufacturer /t REG_SZ /d "%VR_OEM_MANUFACTURER%" /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
call :set_or_clear SupportURL "%VR_OEM_SUPPORT_URL%"
if not "%ERRORLEVEL%"=="0" goto :failed
call :set_or_clear SupportPhone "%VR_OEM_SUPPORT_PHONE%"
if not "%ERRORLEVEL%"=="0" goto :failed
call :set_or_clear SupportHours "%VR_OEM_SUPPORT_HOURS%"
if not "%ERRORLEVEL%"=="0" goto :failed
if not defined VR_OEM_LOGO_PATH goto :done
rem Windows shows a 120x120 bitmap from a local file.
set "LOGO=%SystemRoot%\System32\oobe\info\VelmorOEMLogo.bmp"
call "%~dp0lib\download.cmd" "%VR_BASE_URL%%VR_OEM_LOGO_PATH%" "%LOGO%"
if not "%ERRORLEVEL%"=="0" goto :logo_failed
%SystemRoot%\System32\reg.exe add "%KEY%" /v Logo /t REG_SZ /d "%LOGO%" /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed

:done
echo OEM information of %VR_OEM_MANUFACTURER% is set.
exit /b 0

:set_or_clear
rem Empty values are removed so that no stale text of an earlier run stays.
if "%~2"=="" (
    %SystemRoot%\System32\reg.exe delete "%KEY%" /v %1 /f >nul 2>&1
    exit /b 0
)
%SystemRoot%\System32\reg.exe add "%KEY%" /v %1 /t REG_SZ /d "%~2" /f >nul
exit /b

:no_company
echo ERROR: company.cmd is missing beside the scripts.
exit /b 1

:not_configured
echo ERROR: the company file names no OEM manufacturer.
exit /b 1

:logo_failed
echo ERROR: the OEM logo could not be downloaded.
exit /b 1

:failed
echo ERROR: could not write the OEM information; administrator rights are needed.
exit /b 1
