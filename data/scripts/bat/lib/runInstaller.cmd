@echo off
rem Runs an installer (first argument) silently: an .msi through msiexec, an
rem .exe with the arguments given as second argument. 3010 and 1641 (restart needed) and, for an MSI, 1638 (another
rem version already installed) count as success; any other code is passed on,
rem because it tells why the installation failed.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "INSTALLER=%~1"
set "ARGS=%~2"
set "EXT=%~x1"
set "LOG=%~dpn1.install.log"
if /i "%EXT%"==".msi" goto :msi
echo Running %~nx1 %ARGS%
"%INSTALLER%" %ARGS%
set "RC=%ERRORLEVEL%"
goto :judge

:msi
echo Running msiexec /i %~nx1 /qn /norestart
%SystemRoot%\System32\msiexec.exe /i "%INSTALLER%" /qn /norestart /l*v "%LOG%"
set "RC=%ERRORLEVEL%"

:judge
if "%RC%"=="0" (
    echo Installation finished.
    exit /b 0
)
if "%RC%"=="3010" (
    echo Installation finished, a restart completes it.
    exit /b 0
)
if "%RC%"=="1641" (
    echo Installation finished, a restart completes it.
    exit /b 0
)
if /i "%EXT%"==".msi" if "%RC%"=="1638" (
    echo Another version of the product is already installed; it is kept.
    exit /b 0
)
echo ERROR: the installer ended with exit code %RC%.
if exist "%LOG%" echo Installer log: "%LOG%"
exit /b %RC%
