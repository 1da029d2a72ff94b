# Renames this computer to <customer number>-<computer type>-<number>, for
# example 00069-PC-05, and records the new name in HKLM\SOFTWARE\VoradoRiva
# (NewHostName) for the domain join page. No restart: the name applies at the
# next one.
#
# Choosing the number: the customer's assets in Hudu are the company's record
# of its machines, so the number is one above the highest one used there (a
# retired machine's number is not handed out again). Names that still answer in
# DNS are skipped as well. Without Hudu (no key, no connection) only the DNS
# check remains, and the output says so.
. (Join-Path $PSScriptRoot 'lib\Common.ps1')

function Save-NewHostName([string]$Name) {
    $key = 'HKLM:\SOFTWARE\VoradoRiva'
    # New-Item -Force would wipe an existing key's values.
    if (-not (Test-Path -LiteralPath $key)) { New-Item -Path $key | Out-Null }
    New-ItemProperty -Path $key -Name 'NewHostName' -Value $Name -PropertyType String -Force | Out-Null
}

function Test-NameAnswers([string]$Name) {
    try {
        [void][Net.Dns]::GetHostAddresses($Name)
        return $true
    } catch {
        return $false
    }
}

$customer = Get-CustomerNumber
$type = Get-ComputerType
$prefix = "$customer-$type-"
$pattern = '^' + [Regex]::Escape($prefix) + '([0-9]{2,3})$'

# Running the task again keeps the name that it gave before (also before the restart).
$pending = (Get-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\ComputerName\ComputerName').ComputerName
if ($pending -match $pattern) {
    try { Save-NewHostName $pending } catch { Exit-WithError "could not record the new name: $($_.Exception.Message)" }
    Write-Step "The computer already carries the name $pending."
    exit 0
}

$highest = 0
try {
    $company = Get-HuduCompany $customer
    foreach ($asset in (Get-HuduCompanyAssets $company.id)) {
        if ((Get-PropertyText $asset 'name') -match $pattern) {
            $highest = [Math]::Max($highest, [int]$Matches[1])
        }
    }
    Write-Step "Hudu lists $customer-$type- numbers up to $highest."
} catch {
    Write-Step "Warning: Hudu could not be asked ($($_.Exception.Message)) - only DNS is checked for names in use."
}

$newName = $null
for ($number = $highest + 1; $number -le 999; $number++) {
    $candidate = $prefix + $number.ToString('00')
    if (Test-NameAnswers $candidate) {
        Write-Step "$candidate answers in DNS, trying the next number."
        continue
    }
    $newName = $candidate
    break
}
if (-not $newName) { Exit-WithError "no free number is left for $prefix." }
if ($newName.Length -gt 15) { Exit-WithError "$newName is longer than the 15 characters that Windows allows." }

Write-Step "Renaming $env:COMPUTERNAME to $newName."
try {
    Rename-Computer -NewName $newName -Force -WarningAction SilentlyContinue -ErrorAction Stop
} catch {
    Exit-WithError "Rename-Computer failed: $($_.Exception.Message)"
}
try {
    Save-NewHostName $newName
} catch {
    Exit-WithError "the computer was renamed, but the new name could not be recorded: $($_.Exception.Message)"
}
Write-Step "The computer is named $newName after the next restart."
exit 0
