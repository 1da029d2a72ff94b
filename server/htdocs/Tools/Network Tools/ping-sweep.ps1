# Pings every address of a /24 and lists the ones that answer.
param([string]$Prefix = "192.168.1")
1..254 | ForEach-Object { if (Test-Connection -Count 1 -Quiet "$Prefix.$_") { "$Prefix.$_" } }
