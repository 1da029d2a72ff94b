# Installs the Atera monitoring agent for the customer of this PC. The Atera
# customer is the one whose business number is the customer number; the agent
# MSI comes from the company's Atera download address and must carry a valid
# signature before it runs.
. (Join-Path $PSScriptRoot 'lib\Common.ps1')

$ateraApi = 'https://app.atera.com/api/v3'

if (Get-Service -Name 'AteraAgent' -ErrorAction SilentlyContinue) {
    Write-Step 'The Atera agent is already installed.'
    exit 0
}

$customer = Get-CustomerNumber
if (-not $env:ATERA_API_KEY) { Exit-WithError 'ATERA_API_KEY is not set; start the deployment from VoradoRiva after signing in.' }
if (-not $VR_ATERA_AGENT_DOWNLOAD_URL -or -not $VR_ATERA_INTEGRATOR_LOGIN -or -not $VR_ATERA_ACCOUNT_ID) {
    Exit-WithError 'the company file lacks the Atera download address, integrator login or account id.'
}

# Compared without leading zeros: "69" and "00069" are the same customer.
$wanted = $customer.TrimStart('0')
$match = $null
try {
    $headers = @{ 'X-API-KEY' = $env:ATERA_API_KEY; 'Accept' = 'application/json' }
    $page = 1
    do {
        $answer = Invoke-RestMethod -Uri "$ateraApi/customers?page=$page&itemsInPage=50" -Headers $headers -UseBasicParsing -TimeoutSec 30
        foreach ($candidate in @($answer.items)) {
            if ((Get-PropertyText $candidate 'BusinessNumber').TrimStart('0') -eq $wanted) { $match = $candidate; break }
        }
        $pages = [int](Get-PropertyText $answer 'totalPages')
        $page++
    } while (-not $match -and $page -le $pages -and $page -le 200)
} catch {
    Exit-WithError "the Atera customers could not be read: $($_.Exception.Message)"
}
if (-not $match) { Exit-WithError "no Atera customer has the business number $customer." }
$ateraCustomerId = [string]$match.CustomerID
if ($ateraCustomerId -notmatch '^[0-9]+$') { Exit-WithError 'Atera answered with an invalid customer id.' }
Write-Step "Atera customer: $(Get-PropertyText $match 'CustomerName')."

if (-not $env:VORADORIVA_DOWNLOADS) { Exit-WithError 'VoradoRiva gave no download folder (VORADORIVA_DOWNLOADS).' }
$msi = Join-Path $env:VORADORIVA_DOWNLOADS 'AteraAgent.msi'
$query = ConvertTo-QueryString ([ordered]@{
        customerId      = $ateraCustomerId
        integratorLogin = $VR_ATERA_INTEGRATOR_LOGIN
        accountId       = $VR_ATERA_ACCOUNT_ID
    })
try {
    Write-Step 'Downloading the Atera agent.'
    Save-Download -Uri ($VR_ATERA_AGENT_DOWNLOAD_URL + '?' + $query) -OutFile $msi
    Assert-Signature -File $msi
} catch {
    if (Test-Path -LiteralPath $msi) { Remove-Item -LiteralPath $msi -Force }
    Exit-WithError "the agent installer was not run: $($_.Exception.Message)"
}

Write-Step 'Installing the Atera agent.'
# The company file's values are restricted to characters that need no quoting.
$arguments = "/i `"$msi`" /qn /norestart IntegratorLogin=$VR_ATERA_INTEGRATOR_LOGIN CompanyId=$ateraCustomerId AccountId=$VR_ATERA_ACCOUNT_ID"
$process = Start-Process -FilePath 'msiexec.exe' -ArgumentList $arguments -Wait -PassThru
$code = $process.ExitCode
Remove-Item -LiteralPath $msi -Force -ErrorAction SilentlyContinue
if ($code -ne 0 -and $code -ne 3010 -and $code -ne 1641) { Exit-WithError "msiexec ended with exit code $code." $code }
if (-not (Get-Service -Name 'AteraAgent' -ErrorAction SilentlyContinue)) { Exit-WithError 'the installer finished, but the Atera agent service is missing.' }
Write-Step 'The Atera agent is installed.'
exit 0
