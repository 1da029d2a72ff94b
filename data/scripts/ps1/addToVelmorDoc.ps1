# Adds this computer to the customer's documentation in Hudu as an asset of the
# company's computer layout (name, serial number, model, manufacturer), or
# updates the asset that already describes it. The asset is found by serial
# number, else by name, so running the task again changes nothing twice.
. (Join-Path $PSScriptRoot 'lib\Common.ps1')

# Serial numbers that vendors leave in unbranded boards say nothing about the machine.
$fillerSerials = @('', '0', 'None', 'Default string', 'To be filled by O.E.M.', 'System Serial Number', 'Not Applicable', 'Not Specified', '123456789')

$customer = Get-CustomerNumber
if (-not $VR_HUDU_COMPUTER_ASSET_LAYOUT_ID) { Exit-WithError 'the company file names no Hudu asset layout for computers.' }

try {
    $bios = Get-CimInstance -ClassName Win32_BIOS
    $system = Get-CimInstance -ClassName Win32_ComputerSystem
} catch {
    Exit-WithError "the hardware could not be read: $($_.Exception.Message)"
}
$serial = Get-PropertyText $bios 'SerialNumber'
if ($fillerSerials -contains $serial) { $serial = '' }
$name = Get-EffectiveComputerName

try {
    $company = Get-HuduCompany $customer
    $companyId = $company.id
    $existing = $null
    foreach ($asset in (Get-HuduCompanyAssets $companyId)) {
        $sameSerial = $serial -and ((Get-PropertyText $asset 'primary_serial') -eq $serial)
        $sameName = (Get-PropertyText $asset 'name') -eq $name
        if ($sameSerial) { $existing = $asset; break }
        if ($sameName -and -not $existing) { $existing = $asset }
    }

    $fields = @{
        name                 = $name
        asset_layout_id      = [int]$VR_HUDU_COMPUTER_ASSET_LAYOUT_ID
        primary_serial       = $serial
        primary_model        = Get-PropertyText $system 'Model'
        primary_manufacturer = Get-PropertyText $system 'Manufacturer'
    }
    if ($existing) {
        $assetId = $existing.id
        Invoke-Hudu -Method 'PUT' -Path "/api/v1/companies/$companyId/assets/$assetId" -Body @{ asset = $fields } | Out-Null
        Write-Step "Updated $name in the documentation of $(Get-PropertyText $company 'name') ($customer)."
    } else {
        Invoke-Hudu -Method 'POST' -Path "/api/v1/companies/$companyId/assets" -Body @{ asset = $fields } | Out-Null
        Write-Step "Added $name to the documentation of $(Get-PropertyText $company 'name') ($customer)."
    }
} catch {
    Exit-WithError "Hudu: $($_.Exception.Message)"
}
exit 0
