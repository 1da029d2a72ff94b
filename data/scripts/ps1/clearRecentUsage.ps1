# Clears the shell's usage data: the recent and frequent entries of every jump
# list and of Quick Access. Pinned items are no usage data and stay.
Set-StrictMode -Version 2.0
$ErrorActionPreference = 'Stop'
try {
    Add-Type -Namespace VoradoRiva -Name RecentDocs -MemberDefinition @'
[DllImport("shell32.dll")]
public static extern void SHAddToRecentDocs(uint flags, IntPtr item);
'@
    # SHARD_PIDL with no item: all usage data on all items.
    [VoradoRiva.RecentDocs]::SHAddToRecentDocs(2, [IntPtr]::Zero)
} catch {
    [Console]::Error.WriteLine('ERROR: the recent items could not be cleared: ' + $_.Exception.Message)
    exit 1
}
exit 0
