# Shared part of the deployment's PowerShell scripts: company values, the
# program's configuration file, Hudu requests, downloads and messages.
# Dot-sourced at the top of a script, so the company values land in its scope.

Set-StrictMode -Version 2.0
$ErrorActionPreference = 'Stop'
# The progress bar makes Invoke-WebRequest many times slower in Windows PowerShell.
$ProgressPreference = 'SilentlyContinue'
# Windows PowerShell 5.1 may still default to TLS 1.0 on older .NET set-ups.
[Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12

function Write-Step([string]$Message) {
    [Console]::Out.WriteLine($Message)
}

function Exit-WithError([string]$Message, [int]$Code = 1) {
    [Console]::Error.WriteLine('ERROR: ' + $Message)
    exit $Code
}

$companyFile = Join-Path $PSScriptRoot '..\..\company.ps1'
if (-not (Test-Path -LiteralPath $companyFile)) {
    Exit-WithError 'company.ps1 is missing beside the scripts.'
}
. $companyFile

function Get-DataFolder {
    if ($env:PROGRAMDATA) { return (Join-Path $env:PROGRAMDATA 'VoradoRiva') }
    return 'C:\VoradoRiva'
}

# For files an elevated script writes and Windows or another elevated step
# reads later: only administrators may write below Program Files.
function Get-AdminFolder {
    if ($env:ProgramFiles) { return (Join-Path $env:ProgramFiles 'VoradoRiva') }
    return 'C:\Program Files\VoradoRiva'
}

function Get-PropertyText($Object, [string]$Name) {
    if ($null -eq $Object) { return '' }
    $property = $Object.PSObject.Properties[$Name]
    if ($null -eq $property -or $null -eq $property.Value) { return '' }
    return ([string]$property.Value).Trim()
}

function Read-Configuration {
    $file = Join-Path (Get-DataFolder) 'velmor_config.json'
    if (-not (Test-Path -LiteralPath $file)) { return $null }
    try {
        $config = Get-Content -LiteralPath $file -Raw -Encoding UTF8 | ConvertFrom-Json
    } catch {
        return $null
    }
    if ($config -is [System.Management.Automation.PSCustomObject]) { return $config }
    return $null
}

# The customer number as the program keeps it: the configuration file first,
# then the number that other company tooling leaves in the registry.
function Get-CustomerNumber {
    $number = Get-PropertyText (Read-Configuration) 'customer_id'
    if (-not $number) {
        $key = Get-ItemProperty -Path 'HKLM:\SOFTWARE\VelmorComputer' -ErrorAction SilentlyContinue
        $number = Get-PropertyText $key 'CustomerNumber'
    }
    if (-not $number) {
        Exit-WithError 'No customer number is assigned. Assign the customer in VoradoRiva (footer, "Assign Customer") and run this task again.'
    }
    if ($number -notmatch '^[0-9]{1,8}$') {
        Exit-WithError "The stored customer number '$number' is not a number of up to eight digits."
    }
    return $number.PadLeft(5, '0')
}

function Get-ComputerType {
    $type = Get-PropertyText (Read-Configuration) 'computer_type'
    if ($type -notin @('PC', 'NB', 'TB', 'WS', 'AIO', 'HV')) {
        Exit-WithError 'No computer type is stored. Choose it in VoradoRiva (footer, "Type") and run this task again.'
    }
    return $type
}

# The name the computer will carry after the next restart: the one that the
# rename task recorded, else the current one.
function Get-EffectiveComputerName {
    $key = Get-ItemProperty -Path 'HKLM:\SOFTWARE\VoradoRiva' -ErrorAction SilentlyContinue
    $pending = Get-PropertyText $key 'NewHostName'
    if ($pending) { return $pending }
    return $env:COMPUTERNAME
}

function ConvertTo-QueryString([System.Collections.IDictionary]$Query) {
    $pairs = foreach ($entry in $Query.GetEnumerator()) {
        [Uri]::EscapeDataString([string]$entry.Key) + '=' + [Uri]::EscapeDataString([string]$entry.Value)
    }
    return ($pairs -join '&')
}

function Invoke-Hudu {
    param(
        [string]$Method = 'GET',
        [Parameter(Mandatory = $true)][string]$Path,
        [System.Collections.IDictionary]$Query,
        $Body
    )
    if (-not $env:HUDU_API_KEY) { throw 'HUDU_API_KEY is not set; start the deployment from VoradoRiva after signing in.' }
    if (-not $VR_HUDU_URL) { throw 'the company file names no Hudu address.' }
    $uri = $VR_HUDU_URL + $Path
    if ($Query -and $Query.Count -gt 0) { $uri += '?' + (ConvertTo-QueryString $Query) }
    $request = @{
        Uri             = $uri
        Method          = $Method
        Headers         = @{ 'x-api-key' = $env:HUDU_API_KEY; 'Accept' = 'application/json' }
        TimeoutSec      = 30
        UseBasicParsing = $true
    }
    if ($null -ne $Body) {
        # Bytes, because Windows PowerShell would send a text body as ISO-8859-1.
        $request.Body = [Text.Encoding]::UTF8.GetBytes((ConvertTo-Json -InputObject $Body -Depth 6))
        $request.ContentType = 'application/json; charset=utf-8'
    }
    return Invoke-RestMethod @request
}

# The Hudu company whose customer number (id_number) is the given one.
function Get-HuduCompany([string]$CustomerNumber) {
    $answer = Invoke-Hudu -Path '/api/v1/companies' -Query ([ordered]@{ id_number = $CustomerNumber })
    foreach ($company in @($answer.companies)) {
        if ((Get-PropertyText $company 'id_number') -eq $CustomerNumber) { return $company }
    }
    throw "customer $CustomerNumber is not in Hudu."
}

function Get-HuduCompanyAssets($CompanyId) {
    $assets = New-Object System.Collections.Generic.List[object]
    $seen = @{}
    for ($page = 1; $page -le 200; $page++) {
        $answer = Invoke-Hudu -Path "/api/v1/companies/$CompanyId/assets" -Query ([ordered]@{ page = $page; page_size = 100 })
        $batch = @($answer.assets)
        $new = 0
        foreach ($asset in $batch) {
            $id = Get-PropertyText $asset 'id'
            if ($seen.ContainsKey($id)) { continue }
            $seen[$id] = $true
            $assets.Add($asset)
            $new++
        }
        # An empty page, or one with nothing new (paging not honoured), ends the list.
        if ($new -eq 0) { break }
    }
    return , $assets.ToArray()
}

function Save-Download([string]$Uri, [string]$OutFile) {
    $folder = Split-Path -Parent $OutFile
    if (-not (Test-Path -LiteralPath $folder)) { New-Item -ItemType Directory -Path $folder | Out-Null }
    if (Test-Path -LiteralPath $OutFile) { Remove-Item -LiteralPath $OutFile -Force }
    Invoke-WebRequest -Uri $Uri -OutFile $OutFile -UseBasicParsing -TimeoutSec 120
    if (-not (Test-Path -LiteralPath $OutFile) -or (Get-Item -LiteralPath $OutFile).Length -eq 0) {
        throw 'the download is empty.'
    }
}

# Downloaded installers run only with a valid Authenticode signature.
function Assert-Signature([string]$File, [string]$Signer = '') {
    $signature = Get-AuthenticodeSignature -LiteralPath $File
    if ($signature.Status -ne 'Valid') {
        throw "signature check failed: $($signature.Status). $($signature.StatusMessage)"
    }
    $name = $signature.SignerCertificate.GetNameInfo('SimpleName', $false)
    if ($Signer -and $name -ne $Signer) { throw "signed by $name instead of $Signer." }
    Write-Step "Signature valid, signed by $name."
}
