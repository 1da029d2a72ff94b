# Makes a System Restore point before the deployment's first tweak and prints
# its description and sequence number. Windows skips a new restore point when
# one was made within SystemRestorePointCreationFrequency minutes (24 hours
# when the value is absent), so the value is 0 for this call and put back
# afterwards. When System Restore is off for the system drive it is turned on;
# it stays on, because turning it off again deletes the drive's restore points,
# the new one included.
. (Join-Path $PSScriptRoot 'lib\Common.ps1')
Set-Location -LiteralPath (Join-Path $env:SystemRoot 'System32')

$drive = $env:SystemDrive + '\'
$key = 'HKLM:\SOFTWARE\Microsoft\Windows NT\CurrentVersion\SystemRestore'
$valueName = 'SystemRestorePointCreationFrequency'
$description = 'VoradoRiva deployment ' + (Get-Date -Format 'yyyy-MM-dd HH:mm')

function Get-RestorePoints {
    try {
        return @(Get-ComputerRestorePoint)
    } catch {
        return @()
    }
}

# The message of the failure, or $null once the restore point is made.
function New-RestorePoint {
    try {
        Checkpoint-Computer -Description $description -RestorePointType 'MODIFY_SETTINGS'
        return $null
    } catch {
        return $_.Exception.Message
    }
}

$before = Get-RestorePoints
$lastBefore = 0
if ($before.Count -gt 0) { $lastBefore = ($before | Measure-Object -Property SequenceNumber -Maximum).Maximum }

$oldFrequency = $null
$property = Get-ItemProperty -LiteralPath $key -Name $valueName -ErrorAction SilentlyContinue
if ($null -ne $property) { $oldFrequency = $property.$valueName }

$failure = $null
try {
    if (-not (Test-Path -LiteralPath $key)) { New-Item -Path $key | Out-Null }
    New-ItemProperty -LiteralPath $key -Name $valueName -Value 0 -PropertyType DWord -Force | Out-Null
    $failure = New-RestorePoint
    # With System Restore off Windows keeps no restore points at all; only
    # then is turning it on the likely cure.
    if ($null -ne $failure -and $before.Count -eq 0) {
        Enable-ComputerRestore -Drive $drive
        Write-Step "System Restore was off for $drive and is now on."
        $failure = New-RestorePoint
    }
} catch {
    $failure = $_.Exception.Message
} finally {
    try {
        if ($null -eq $oldFrequency) {
            Remove-ItemProperty -LiteralPath $key -Name $valueName -ErrorAction SilentlyContinue
        } else {
            Set-ItemProperty -LiteralPath $key -Name $valueName -Value $oldFrequency
        }
    } catch {
        [Console]::Error.WriteLine("WARNING: $valueName could not be put back: $($_.Exception.Message)")
    }
}
if ($null -ne $failure) { Exit-WithError "no restore point was made: $failure" }

$made = @(Get-RestorePoints | Where-Object { $_.SequenceNumber -gt $lastBefore -and $_.Description -eq $description })
if ($made.Count -eq 0) { Exit-WithError 'Windows reported no error, but the new restore point is not in the list.' }
$point = $made | Sort-Object -Property SequenceNumber | Select-Object -Last 1
Write-Step ('Restore point: ' + $point.Description)
Write-Step ('Sequence number: ' + $point.SequenceNumber)
exit 0
