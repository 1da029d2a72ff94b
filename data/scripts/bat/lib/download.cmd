@echo off
rem Downloads an https address (first argument) to a file (second argument)
rem with curl.exe and makes sure that something arrived. Exit code: 0, curl's own code, or 1.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "URL=%~1"
set "OUT=%~2"
if not defined URL (
    echo ERROR: no download address given.
    exit /b 1
)
for %%D in ("%OUT%") do if not exist "%%~dpD" mkdir "%%~dpD" >nul 2>&1
if exist "%OUT%" del /f /q "%OUT%" >nul 2>&1
echo Downloading %URL%
rem A low-speed limit instead of a total limit: large installers on slow lines still finish.
%SystemRoot%\System32\curl.exe --fail --location --silent --show-error --retry 2 --connect-timeout 30 --speed-limit 1024 --speed-time 60 --output "%OUT%" "%URL%"
set "RC=%ERRORLEVEL%"
if not "%RC%"=="0" goto :curl_failed
set "SIZE=0"
for %%F in ("%OUT%") do set "SIZE=%%~zF"
if not defined SIZE set "SIZE=0"
if "%SIZE%"=="0" (
    echo ERROR: the download is empty.
    exit /b 1
)
echo Downloaded %SIZE% bytes.
exit /b 0

:curl_failed
echo ERROR: download failed, curl exit code %RC%.
if exist "%OUT%" del /f /q "%OUT%" >nul 2>&1
exit /b %RC%
