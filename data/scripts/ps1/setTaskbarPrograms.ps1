# Prepares taskbar pins for the current user. Each argument is the name of a
# Start menu shortcut ("Google Chrome", "Word"); names without a shortcut are
# reported and skipped, and no argument at all pins nothing.
#
# Windows offers scripts no pin verb any more. The supported way is a taskbar
# layout file named by the StartLayoutFile policy: the pins are added to the
# existing ones while the policy is in force and Explorer starts. Explorer is
# not restarted here: this writes the layout file, and the deployment's last
# step (restartExplorer.ps1) sets the policy, restarts Explorer once, removes
# the policy again and checks the pins.
param(
    [Parameter(ValueFromRemainingArguments = $true)]
    [string[]]$ShortcutNames = @()
)
. (Join-Path $PSScriptRoot 'lib\Common.ps1')
. (Join-Path $PSScriptRoot 'lib\Taskbar.ps1')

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

$links = Find-Shortcuts $ShortcutNames
if ($links.Count -eq 0) {
    Write-Step 'Nothing to pin.'
    exit 0
}

$otherLayout = Get-ForeignLayoutPolicy
if ($otherLayout) {
    Exit-WithError "a Start layout policy ($otherLayout) is in force; the taskbar is left as it is."
}

$layoutFile = Get-TaskbarLayoutFile
try {
    $folder = Split-Path -Parent $layoutFile
    if (-not (Test-Path -LiteralPath $folder)) { New-Item -ItemType Directory -Path $folder | Out-Null }
    [IO.File]::WriteAllText($layoutFile, (New-TaskbarLayout $links), (New-Object Text.UTF8Encoding($false)))
} catch {
    Exit-WithError "the taskbar layout could not be written: $($_.Exception.Message)"
}

# Read back: only a layout that names every pin counts.
$written = @(Read-TaskbarLayout $layoutFile)
$missing = @($links | Where-Object { $written -notcontains $_ })
if ($missing.Count -gt 0) {
    Remove-Item -LiteralPath $layoutFile -Force -ErrorAction SilentlyContinue
    Exit-WithError "the taskbar layout $layoutFile does not hold every pin; nothing will be pinned."
}
Write-Step "$($links.Count) program(s) will be pinned to the taskbar when Explorer restarts at the end of the deployment."
exit 0
