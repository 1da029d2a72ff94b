# Pins programs to the taskbar of the current user. Each argument is the name of
# a Start menu shortcut ("Google Chrome", "Word"); names without a shortcut are
# reported and skipped, and no argument at all pins nothing.
#
# Windows offers scripts no pin verb any more. The supported way is a taskbar
# layout file named by the StartLayoutFile policy: the pins are added to the
# existing ones while the policy is in force and Explorer starts. So the policy
# is set, this user's Explorer restarted, and the policy removed again, which
# leaves the pins as ordinary pins that the user can change.
param(
    [Parameter(ValueFromRemainingArguments = $true)]
    [string[]]$ShortcutNames = @()
)
. (Join-Path $PSScriptRoot 'lib\Common.ps1')

function Find-Shortcuts([string[]]$Names) {
    $roots = @([Environment]::GetFolderPath('CommonPrograms'), [Environment]::GetFolderPath('Programs')) |
        Where-Object { $_ -and (Test-Path -LiteralPath $_) }
    $all = @(foreach ($root in $roots) {
            Get-ChildItem -LiteralPath $root -Filter '*.lnk' -Recurse -File -ErrorAction SilentlyContinue
        })
    $found = New-Object System.Collections.Generic.List[string]
    foreach ($name in $Names) {
        if (-not $name) { continue }
        # All users' shortcuts come first; -eq ignores case as Windows does.
        $hit = $all | Where-Object { $_.BaseName -eq $name } | Select-Object -First 1
        if (-not $hit) {
            Write-Step "No Start menu shortcut named '$name', skipped."
            continue
        }
        if (-not $found.Contains($hit.FullName)) {
            $found.Add($hit.FullName)
            Write-Step "Pinning $name."
        }
    }
    return , $found.ToArray()
}

function New-TaskbarLayout([string[]]$Links) {
    $pins = foreach ($link in $Links) {
        '        <taskbar:DesktopApp DesktopApplicationLinkPath="' + [Security.SecurityElement]::Escape($link) + '" />'
    }
    # No PinListPlacement="Replace": the pins are added to the existing ones.
    $head = @(
        '<?xml version="1.0" encoding="utf-8"?>'
        '<LayoutModificationTemplate xmlns="http://schemas.microsoft.com/Start/2014/LayoutModification" xmlns:defaultlayout="http://schemas.microsoft.com/Start/2014/FullDefaultLayout" xmlns:start="http://schemas.microsoft.com/Start/2014/StartLayout" xmlns:taskbar="http://schemas.microsoft.com/Start/2014/TaskbarLayout" Version="1">'
        '  <CustomTaskbarLayoutCollection>'
        '    <defaultlayout:TaskbarLayout>'
        '      <taskbar:TaskbarPinList>'
    )
    $tail = @(
        '      </taskbar:TaskbarPinList>'
        '    </defaultlayout:TaskbarLayout>'
        '  </CustomTaskbarLayoutCollection>'
        '</LayoutModificationTemplate>'
    )
    $lines = $head + @($pins) + $tail
    return ($lines -join "`r`n")
}

function Restart-OwnExplorer {
    $session = (Get-Process -Id $PID).SessionId
    $mine = @(Get-Process -Name 'explorer' -ErrorAction SilentlyContinue | Where-Object { $_.SessionId -eq $session })
    if ($mine.Count -eq 0) { return $false }
    $mine | Stop-Process -Force
    # Windows restarts its shell by itself, with the user's normal rights; one
    # started from this elevated script would run elevated.
    for ($i = 0; $i -lt 30; $i++) {
        Start-Sleep -Milliseconds 500
        if (Get-Process -Name 'explorer' -ErrorAction SilentlyContinue | Where-Object { $_.SessionId -eq $session }) { return $true }
    }
    Start-Process -FilePath (Join-Path $env:SystemRoot 'explorer.exe')
    return $true
}

$links = Find-Shortcuts $ShortcutNames
if ($links.Count -eq 0) {
    Write-Step 'Nothing to pin.'
    exit 0
}

$policyKey = 'HKCU:\Software\Policies\Microsoft\Windows\Explorer'
$layoutFile = Join-Path (Get-AdminFolder) 'TaskbarLayout.xml'
$existing = Get-ItemProperty -Path $policyKey -ErrorAction SilentlyContinue
$otherLayout = Get-PropertyText $existing 'StartLayoutFile'
if ($otherLayout -and $otherLayout -ne $layoutFile) {
    Exit-WithError "a Start layout policy ($otherLayout) is in force; the taskbar is left as it is."
}

try {
    $folder = Split-Path -Parent $layoutFile
    if (-not (Test-Path -LiteralPath $folder)) { New-Item -ItemType Directory -Path $folder | Out-Null }
    [IO.File]::WriteAllText($layoutFile, (New-TaskbarLayout $links), (New-Object Text.UTF8Encoding($false)))
    if (-not (Test-Path -LiteralPath $policyKey)) { New-Item -Path $policyKey -Force | Out-Null }
    New-ItemProperty -Path $policyKey -Name 'StartLayoutFile' -Value $layoutFile -PropertyType ExpandString -Force | Out-Null
    New-ItemProperty -Path $policyKey -Name 'LockedStartLayout' -Value 1 -PropertyType DWord -Force | Out-Null
} catch {
    Exit-WithError "the taskbar layout could not be set: $($_.Exception.Message)"
}

$applied = $false
try {
    $applied = Restart-OwnExplorer
    # Explorer reads the layout while it builds the taskbar.
    if ($applied) { Start-Sleep -Seconds 8 }
} finally {
    # Unlocked again in any case, so the user keeps control over the taskbar.
    Remove-ItemProperty -Path $policyKey -Name 'StartLayoutFile', 'LockedStartLayout' -ErrorAction SilentlyContinue
    Remove-Item -LiteralPath $layoutFile -Force -ErrorAction SilentlyContinue
}
if (-not $applied) { Exit-WithError 'Explorer is not running for this user, so the pins could not be applied.' }
Write-Step "$($links.Count) program(s) pinned to the taskbar."
exit 0
