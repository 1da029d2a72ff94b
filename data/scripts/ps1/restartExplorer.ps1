# The deployment's one Explorer restart, at its end: the run's taskbar and
# visual changes show, and the pins that setTaskbarPrograms.ps1 prepared are
# applied and checked.
#
# Explorer is asked to close as at a sign-out, through the Restart Manager, and
# nothing is ended by force: an Explorer that is busy (a copy running) may
# refuse, and then stays as it is; the changes then show at the next sign-in.
. (Join-Path $PSScriptRoot 'lib\Common.ps1')
. (Join-Path $PSScriptRoot 'lib\Taskbar.ps1')

Add-Type -TypeDefinition @'
using System;
using System.Runtime.InteropServices;
namespace VoradoRiva {
    [StructLayout(LayoutKind.Sequential)]
    public struct RmUniqueProcess {
        public int ProcessId;
        public System.Runtime.InteropServices.ComTypes.FILETIME StartTime;
    }
    public static class RestartManager {
        [DllImport("rstrtmgr.dll", CharSet = CharSet.Unicode)]
        public static extern int RmStartSession(out uint session, int flags, System.Text.StringBuilder key);
        [DllImport("rstrtmgr.dll", CharSet = CharSet.Unicode)]
        public static extern int RmRegisterResources(uint session, uint fileCount, string[] files, uint processCount,
            RmUniqueProcess[] processes, uint serviceCount, string[] services);
        [DllImport("rstrtmgr.dll")]
        public static extern int RmShutdown(uint session, uint flags, IntPtr status);
        [DllImport("rstrtmgr.dll")]
        public static extern int RmRestart(uint session, int flags, IntPtr status);
        [DllImport("rstrtmgr.dll")]
        public static extern int RmEndSession(uint session);
    }
}
'@

$ERROR_FAIL_SHUTDOWN = 351

function Get-OwnExplorers {
    $session = (Get-Process -Id $PID).SessionId
    return @(Get-Process -Name 'explorer' -ErrorAction SilentlyContinue | Where-Object { $_.SessionId -eq $session })
}

# Nothing when Explorer was restarted, else why not.
function Restart-ExplorerGracefully {
    $mine = Get-OwnExplorers
    if ($mine.Count -eq 0) { return 'Explorer is not running for this user' }
    $processes = foreach ($process in $mine) {
        # The start time tells this process from a later one with the same id.
        $bytes = [BitConverter]::GetBytes($process.StartTime.ToFileTime())
        $time = New-Object System.Runtime.InteropServices.ComTypes.FILETIME
        $time.dwLowDateTime = [BitConverter]::ToInt32($bytes, 0)
        $time.dwHighDateTime = [BitConverter]::ToInt32($bytes, 4)
        $unique = New-Object VoradoRiva.RmUniqueProcess
        $unique.ProcessId = $process.Id
        $unique.StartTime = $time
        $unique
    }
    $handle = [uint32]0
    $key = New-Object System.Text.StringBuilder 33
    $rc = [VoradoRiva.RestartManager]::RmStartSession([ref]$handle, 0, $key)
    if ($rc -ne 0) { return "the Restart Manager could not start (error $rc)" }
    try {
        $list = [VoradoRiva.RmUniqueProcess[]]@($processes)
        $rc = [VoradoRiva.RestartManager]::RmRegisterResources($handle, 0, $null, [uint32]$list.Length, $list, 0, $null)
        if ($rc -ne 0) { return "Explorer could not be registered with the Restart Manager (error $rc)" }
        # No force flag: a window that refuses keeps Explorer running.
        $shutdown = [VoradoRiva.RestartManager]::RmShutdown($handle, 0, [IntPtr]::Zero)
        if ($shutdown -ne 0 -and $shutdown -ne $ERROR_FAIL_SHUTDOWN) {
            return "Explorer was not asked to close (error $shutdown)"
        }
        # Also after a partial refusal: whatever closed comes back.
        $restart = [VoradoRiva.RestartManager]::RmRestart($handle, 0, [IntPtr]::Zero)
        if ($shutdown -eq $ERROR_FAIL_SHUTDOWN) { return 'Explorer is busy and stayed open' }
        if ($restart -ne 0) { Write-Step "The Restart Manager did not restart Explorer (error $restart)." }
    } finally {
        [void][VoradoRiva.RestartManager]::RmEndSession($handle)
    }
    for ($i = 0; $i -lt 30; $i++) {
        if ((Get-OwnExplorers).Count -gt 0) { return }
        Start-Sleep -Milliseconds 500
    }
    Start-Process -FilePath (Join-Path $env:SystemRoot 'explorer.exe')
}

# Whether a shortcut from the layout now lies among this user's taskbar pins,
# by its target or, for a shortcut without one, by its name.
function Test-Pinned([string]$Link, $PinnedTargets, $PinnedNames) {
    $shell = New-Object -ComObject WScript.Shell
    $target = ''
    if (Test-Path -LiteralPath $Link) { $target = $shell.CreateShortcut($Link).TargetPath }
    if ($target) { return ($PinnedTargets -contains $target) }
    return ($PinnedNames -contains [IO.Path]::GetFileNameWithoutExtension($Link))
}

$layoutFile = Get-TaskbarLayoutFile
$links = @(Read-TaskbarLayout $layoutFile)
if ($links.Count -gt 0) {
    $otherLayout = Get-ForeignLayoutPolicy
    if ($otherLayout) {
        Remove-Item -LiteralPath $layoutFile -Force -ErrorAction SilentlyContinue
        Exit-WithError "a Start layout policy ($otherLayout) is in force; no program was pinned."
    }
    try {
        if (-not (Test-Path -LiteralPath $TaskbarPolicyKey)) { New-Item -Path $TaskbarPolicyKey -Force | Out-Null }
        New-ItemProperty -Path $TaskbarPolicyKey -Name 'StartLayoutFile' -Value $layoutFile -PropertyType ExpandString -Force | Out-Null
        New-ItemProperty -Path $TaskbarPolicyKey -Name 'LockedStartLayout' -Value 1 -PropertyType DWord -Force | Out-Null
    } catch {
        Remove-ItemProperty -Path $TaskbarPolicyKey -Name 'StartLayoutFile', 'LockedStartLayout' -ErrorAction SilentlyContinue
        Remove-Item -LiteralPath $layoutFile -Force -ErrorAction SilentlyContinue
        Exit-WithError "the taskbar layout could not be set: $($_.Exception.Message)"
    }
}

$refused = $null
try {
    $refused = Restart-ExplorerGracefully
    # Explorer reads the layout while it builds the taskbar.
    if (-not $refused -and $links.Count -gt 0) { Start-Sleep -Seconds 8 }
} finally {
    if ($links.Count -gt 0) {
        # Unlocked again in any case, so the user keeps control over the taskbar.
        Remove-ItemProperty -Path $TaskbarPolicyKey -Name 'StartLayoutFile', 'LockedStartLayout' -ErrorAction SilentlyContinue
        Remove-Item -LiteralPath $layoutFile -Force -ErrorAction SilentlyContinue
    }
}
if ($refused) {
    if ($links.Count -gt 0) { Exit-WithError "$refused, so the taskbar pins could not be applied." }
    Write-Step "$refused; the changes show after the next sign-in."
    exit 0
}
Write-Step 'Explorer restarted.'
if ($links.Count -eq 0) { exit 0 }

$pinnedFolder = Join-Path $env:APPDATA 'Microsoft\Internet Explorer\Quick Launch\User Pinned\TaskBar'
$pinned = @(Get-ChildItem -LiteralPath $pinnedFolder -Filter '*.lnk' -File -ErrorAction SilentlyContinue)
$shell = New-Object -ComObject WScript.Shell
$pinnedTargets = @($pinned | ForEach-Object { $shell.CreateShortcut($_.FullName).TargetPath } | Where-Object { $_ })
$pinnedNames = @($pinned | ForEach-Object { $_.BaseName })
$missing = @($links | Where-Object { -not (Test-Pinned $_ $pinnedTargets $pinnedNames) })
if ($missing.Count -gt 0) {
    $names = ($missing | ForEach-Object { [IO.Path]::GetFileNameWithoutExtension($_) }) -join ', '
    Exit-WithError "not pinned to the taskbar: $names."
}
Write-Step "$($links.Count) program(s) pinned to the taskbar."
exit 0
