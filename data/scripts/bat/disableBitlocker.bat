@echo off
rem Turns BitLocker off on every encrypted fixed drive (the decryption goes on in
rem the background and survives restarts) and keeps Windows from encrypting the
rem device again by itself.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
%SystemRoot%\System32\reg.exe add "HKLM\SYSTEM\CurrentControlSet\Control\BitLocker" /v PreventDeviceEncryption /t REG_DWORD /d 1 /f >nul
if not "%ERRORLEVEL%"=="0" goto :no_admin
if not exist "%SystemRoot%\System32\manage-bde.exe" goto :not_available
set "FAILED=0"
set "TURNED_OFF=0"
rem Status per drive from WMI, because manage-bde's text output is translated.
rem Data drives come first: the system drive cannot be decrypted while it holds
rem auto-unlock keys of data drives. Conversion status 0 is decrypted, 3 decrypting.
for /f "usebackq tokens=1,2" %%A in (`%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "try { Get-CimInstance -Namespace 'root/CIMV2/Security/MicrosoftVolumeEncryption' -ClassName Win32_EncryptableVolume -ErrorAction Stop | Where-Object { $_.DriveLetter -and $_.VolumeType -le 1 -and $_.ConversionStatus -ne 0 -and $_.ConversionStatus -ne 3 } | Sort-Object VolumeType -Descending | ForEach-Object { $_.DriveLetter + ' ' + $_.ConversionStatus } } catch { 'QUERY-FAILED 0' }"`) do call :turn_off %%A %%B
if "%FAILED%"=="1" goto :failed
%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "try { $left = @(Get-CimInstance -Namespace 'root/CIMV2/Security/MicrosoftVolumeEncryption' -ClassName Win32_EncryptableVolume -ErrorAction Stop | Where-Object { $_.DriveLetter -and $_.VolumeType -le 1 -and $_.ConversionStatus -ne 0 -and $_.ConversionStatus -ne 3 }); if ($left.Count -gt 0) { 'ERROR: still encrypted: ' + (($left | ForEach-Object { $_.DriveLetter }) -join ', '); exit 1 }; exit 0 } catch { 'ERROR: BitLocker status query failed: ' + $_.Exception.Message; exit 1 }"
if not "%ERRORLEVEL%"=="0" goto :failed
if "%TURNED_OFF%"=="0" echo BitLocker is not active on any fixed drive.
if not "%TURNED_OFF%"=="0" echo BitLocker is turned off; decryption continues in the background.
exit /b 0

:turn_off
if "%~1"=="QUERY-FAILED" (
    echo ERROR: the BitLocker status could not be read.
    set "FAILED=1"
    exit /b 0
)
set /a TURNED_OFF+=1
echo Turning BitLocker off on %~1
rem Status 5: a decryption was paused; resuming it finishes the job.
if "%~2"=="5" (
    %SystemRoot%\System32\manage-bde.exe -resume %~1
) else (
    %SystemRoot%\System32\manage-bde.exe -off %~1
)
set "RC=%ERRORLEVEL%"
if not "%RC%"=="0" (
    echo ERROR: manage-bde ended with exit code %RC% on %~1.
    set "FAILED=1"
)
exit /b 0

:not_available
echo BitLocker is not part of this Windows edition; nothing to turn off.
exit /b 0

:no_admin
echo ERROR: could not write the BitLocker setting; administrator rights are needed.
exit /b 1

:failed
echo ERROR: BitLocker could not be turned off on every drive.
exit /b 1
