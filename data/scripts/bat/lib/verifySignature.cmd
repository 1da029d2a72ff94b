@echo off
rem Accepts a file (first argument) only when it carries a valid Authenticode
rem signature. The second argument, when not empty, is the signer name that the
rem certificate must carry.
rem The values travel in environment variables so that no quoting can break.
setlocal EnableExtensions DisableDelayedExpansion
cd /d "%SystemRoot%\System32"
if /i not "%CD%"=="%SystemRoot%\System32" exit /b 1
set "SIG_FILE=%~1"
set "SIG_SIGNER=%~2"
%SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command "$s = Get-AuthenticodeSignature -LiteralPath $env:SIG_FILE; if ($s.Status -ne 'Valid') { Write-Output ('ERROR: signature check failed: ' + $s.Status + '. ' + $s.StatusMessage); exit 1 }; $n = $s.SignerCertificate.GetNameInfo('SimpleName', $false); if ($env:SIG_SIGNER -and $n -ne $env:SIG_SIGNER) { Write-Output ('ERROR: signed by ' + $n + ' instead of ' + $env:SIG_SIGNER); exit 1 }; Write-Output ('Signature valid, signed by ' + $n)"
exit /b %ERRORLEVEL%
