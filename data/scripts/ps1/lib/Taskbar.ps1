# Taskbar pins through a layout file: shared by setTaskbarPrograms.ps1, which
# writes the file, and restartExplorer.ps1, which applies it. Dot-sourced after
# Common.ps1.

$TaskbarPolicyKey = 'HKCU:\Software\Policies\Microsoft\Windows\Explorer'

function Get-TaskbarLayoutFile { return (Join-Path (Get-AdminFolder) 'TaskbarLayout.xml') }

# A Start layout policy set by someone else (a domain's) is left alone.
function Get-ForeignLayoutPolicy {
    $existing = Get-ItemProperty -Path $TaskbarPolicyKey -ErrorAction SilentlyContinue
    $other = Get-PropertyText $existing 'StartLayoutFile'
    if ($other -and $other -ne (Get-TaskbarLayoutFile)) { return $other }
    return ''
}

# The shortcut paths a layout file pins, in its order; none when the file is
# missing or holds no layout.
function Read-TaskbarLayout([string]$Path) {
    if (-not (Test-Path -LiteralPath $Path)) { return }
    $xml = New-Object System.Xml.XmlDocument
    $xml.XmlResolver = $null
    try {
        $xml.Load($Path)
    } catch {
        return
    }
    $apps = $xml.GetElementsByTagName('DesktopApp', 'http://schemas.microsoft.com/Start/2014/TaskbarLayout')
    foreach ($app in $apps) {
        $link = $app.GetAttribute('DesktopApplicationLinkPath')
        if ($link) { $link }
    }
}
