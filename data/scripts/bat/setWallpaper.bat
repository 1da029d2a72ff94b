@echo off
rem Downloads the company wallpaper from the company file server and sets it as
rem the desktop background of the current user.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
if not exist "%~dp0..\company.cmd" goto :no_company
call "%~dp0..\company.cmd"
if not defined VR_WALLPAPER_PATH goto :not_configured
set "REL_WIN=%VR_WALLPAPER_PATH:/=\%"
for %%F in ("%REL_WIN%") do set "EXT=%%~xF"
set "KNOWN="
for %%E in (.jpg .jpeg .png .bmp) do if /i "%EXT%"=="%%E" set "KNOWN=1"
if not defined KNOWN goto :bad_type
rem Kept outside the temporary folder: Windows reads the file again at every logon.
rem Only administrators may write below Program Files, so no user can swap the
rem file this elevated script writes, nor plant a link in its place.
set "ADMIN_DIR=C:\Program Files\VoradoRiva"
if defined ProgramFiles set "ADMIN_DIR=%ProgramFiles%\VoradoRiva"
set "DOWNLOAD=%ADMIN_DIR%\wallpaper-download%EXT%"
set "WALLPAPER=%ADMIN_DIR%\wallpaper%EXT%"
call "%~dp0lib\download.cmd" "%VR_BASE_URL%%VR_WALLPAPER_PATH%" "%DOWNLOAD%"
if not "%ERRORLEVEL%"=="0" exit /b
move /y "%DOWNLOAD%" "%WALLPAPER%" >nul
if not "%ERRORLEVEL%"=="0" goto :failed
%SystemRoot%\System32\reg.exe add "HKCU\Control Panel\Desktop" /v Wallpaper /t REG_SZ /d "%WALLPAPER%" /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
rem Style 10 fills the screen without distortion.
%SystemRoot%\System32\reg.exe add "HKCU\Control Panel\Desktop" /v WallpaperStyle /t REG_SZ /d 10 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
%SystemRoot%\System32\reg.exe add "HKCU\Control Panel\Desktop" /v TileWallpaper /t REG_SZ /d 0 /f >nul
if not "%ERRORLEVEL%"=="0" goto :failed
rem SPI_SETDESKWALLPAPER with SPIF_UPDATEINIFILE and SPIF_SENDCHANGE shows it at once.
set "WALLPAPER_FILE=%WALLPAPER%"
%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "$q = [char]34; Add-Type -Namespace VoradoRiva -Name Desktop -MemberDefinition ('[DllImport(' + $q + 'user32.dll' + $q + ', CharSet = CharSet.Unicode, SetLastError = true)] public static extern bool SystemParametersInfo(int action, int param, string value, int flags);'); if (-not [VoradoRiva.Desktop]::SystemParametersInfo(20, 0, $env:WALLPAPER_FILE, 3)) { 'ERROR: Windows did not accept the wallpaper.'; exit 1 }"
if not "%ERRORLEVEL%"=="0" goto :failed
echo Wallpaper is set.
exit /b 0

:no_company
echo ERROR: company.cmd is missing beside the scripts.
exit /b 1

:not_configured
echo ERROR: the company file names no wallpaper.
exit /b 1

:bad_type
echo ERROR: the wallpaper must be a .jpg, .jpeg, .png or .bmp file.
exit /b 1

:failed
echo ERROR: the wallpaper could not be set.
exit /b 1
