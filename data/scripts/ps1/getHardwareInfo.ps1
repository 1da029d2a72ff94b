# Prints the hardware summary of this PC for the dashboard as KEY=VALUE lines:
# CPU, CORES, THREADS, RAMBYTES, RAMMODULES, RAMSLOTSTOTAL, RAMTYPE, SERIAL,
# and one DISK (kind|bytes|letters), IP and GPU line per item.
# Windows PowerShell 5.1; each query stands alone, so a class that fails or is
# missing costs only its own lines.

# UTF-8 without a byte-order mark, whatever the console's code page.
try { [Console]::OutputEncoding = New-Object System.Text.UTF8Encoding -ArgumentList $false } catch { }

function Write-Pair([string]$Key, $Value) {
    # A line break inside a value would start a line of its own.
    $text = ([string]$Value -replace '[\r\n]+', ' ').Trim()
    [Console]::Out.Write($Key + '=' + $text + "`n")
}

# SMBIOS memory device types (structure type 17).
$memoryTypes = @{
    15 = 'SDRAM'; 17 = 'RDRAM'; 18 = 'DDR'; 19 = 'DDR2'; 20 = 'DDR2 FB-DIMM'; 24 = 'DDR3'; 25 = 'FBD2'
    26 = 'DDR4'; 27 = 'LPDDR'; 28 = 'LPDDR2'; 29 = 'LPDDR3'; 30 = 'LPDDR4'; 32 = 'HBM'; 33 = 'HBM2'
    34 = 'DDR5'; 35 = 'LPDDR5'
}

try {
    $processors = @(Get-CimInstance -ClassName Win32_Processor -ErrorAction Stop)
    if ($processors.Count -gt 0) {
        Write-Pair 'CPU' $processors[0].Name
        Write-Pair 'CORES' ($processors | Measure-Object -Property NumberOfCores -Sum).Sum
        Write-Pair 'THREADS' ($processors | Measure-Object -Property NumberOfLogicalProcessors -Sum).Sum
    }
} catch { }

try {
    $modules = @(Get-CimInstance -ClassName Win32_PhysicalMemory -ErrorAction Stop)
    $bytes = [UInt64]0
    foreach ($module in $modules) { $bytes += [UInt64]$module.Capacity }
    if ($bytes -eq 0) {
        # Some virtual machines list no modules; the total is still known.
        $bytes = [UInt64](Get-CimInstance -ClassName Win32_ComputerSystem -ErrorAction Stop).TotalPhysicalMemory
    }
    Write-Pair 'RAMBYTES' $bytes
    Write-Pair 'RAMMODULES' $modules.Count
    foreach ($module in $modules) {
        $code = [int]$module.SMBIOSMemoryType
        if ($memoryTypes.ContainsKey($code)) {
            Write-Pair 'RAMTYPE' $memoryTypes[$code]
            break
        }
    }
} catch { }

try {
    $arrays = @(Get-CimInstance -ClassName Win32_PhysicalMemoryArray -ErrorAction Stop)
    # Use 3 is system memory; other arrays (video, flash) have no memory slots.
    $system = @($arrays | Where-Object { $_.Use -eq 3 })
    if ($system.Count -eq 0) { $system = $arrays }
    if ($system.Count -gt 0) {
        Write-Pair 'RAMSLOTSTOTAL' ($system | Measure-Object -Property MemoryDevices -Sum).Sum
    }
} catch { }

try {
    Write-Pair 'SERIAL' (Get-CimInstance -ClassName Win32_BIOS -ErrorAction Stop).SerialNumber
} catch { }

# Disk kinds by disk number, where the storage classes exist.
$kinds = @{}
try {
    $physical = @(Get-CimInstance -Namespace 'root/Microsoft/Windows/Storage' -ClassName MSFT_PhysicalDisk -ErrorAction Stop)
    foreach ($disk in $physical) {
        $kind = ''
        if ([int]$disk.BusType -eq 17) { $kind = 'NVMe' }
        elseif ([int]$disk.MediaType -eq 4) { $kind = 'SSD' }
        elseif ([int]$disk.MediaType -eq 3) { $kind = 'HDD' }
        $kinds[[string]$disk.DeviceId] = $kind
    }
} catch { }

try {
    $drives = @(Get-CimInstance -ClassName Win32_DiskDrive -ErrorAction Stop | Sort-Object -Property Index)
    foreach ($drive in $drives) {
        $letters = @()
        try {
            foreach ($partition in @(Get-CimAssociatedInstance -InputObject $drive -ResultClassName Win32_DiskPartition -ErrorAction Stop)) {
                foreach ($volume in @(Get-CimAssociatedInstance -InputObject $partition -ResultClassName Win32_LogicalDisk -ErrorAction Stop)) {
                    if ($volume.DeviceID) { $letters += [string]$volume.DeviceID }
                }
            }
        } catch { }
        $kind = ''
        if ($kinds.ContainsKey([string]$drive.Index)) { $kind = $kinds[[string]$drive.Index] }
        Write-Pair 'DISK' ($kind + '|' + [string]$drive.Size + '|' + ($letters -join ', '))
    }
} catch { }

try {
    $adapters = @(Get-NetAdapter -ErrorAction Stop | Where-Object { $_.Status -eq 'Up' } | Sort-Object -Property ifIndex)
    foreach ($adapter in $adapters) {
        # IPv4 (family 2) before IPv6 (family 23).
        $addresses = @(Get-NetIPAddress -InterfaceIndex $adapter.ifIndex -ErrorAction SilentlyContinue | Sort-Object -Property AddressFamily)
        foreach ($address in $addresses) {
            $ip = [string]$address.IPAddress
            # Loopback and link-local addresses say nothing about the network.
            if ($ip -like '127.*' -or $ip -eq '::1' -or $ip -like '169.254.*' -or $ip -like 'fe80:*') { continue }
            Write-Pair 'IP' $ip
        }
    }
} catch { }

try {
    foreach ($controller in @(Get-CimInstance -ClassName Win32_VideoController -ErrorAction Stop)) {
        Write-Pair 'GPU' $controller.Name
    }
} catch { }

[Console]::Out.Flush()
exit 0
