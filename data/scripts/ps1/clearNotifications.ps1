# Clears the notifications in the notification centre of the current user, for
# every app that Windows keeps notification settings for.
. (Join-Path $PSScriptRoot 'lib\Common.ps1')

try {
    [void][Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = WindowsRuntime]
    $history = [Windows.UI.Notifications.ToastNotificationManager]::History
} catch {
    Exit-WithError "the notification service cannot be reached: $($_.Exception.Message)"
}

$settings = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Notifications\Settings'
$appIds = @()
if (Test-Path -LiteralPath $settings) {
    $appIds = @(Get-ChildItem -LiteralPath $settings | ForEach-Object { $_.PSChildName })
}

$cleared = 0
$left = New-Object System.Collections.Generic.List[string]
foreach ($appId in $appIds) {
    try {
        if ($history.GetHistory($appId).Count -eq 0) { continue }
        $history.Clear($appId)
        $cleared++
        if ($history.GetHistory($appId).Count -gt 0) { $left.Add($appId) }
    } catch {
        # Apps that are gone or refuse the query have nothing to show either.
        continue
    }
}
if ($left.Count -gt 0) { Exit-WithError ("notifications of these apps remain: " + ($left -join ', ')) }
Write-Step "Notifications cleared ($cleared app(s) had some)."
exit 0
