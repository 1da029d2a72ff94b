# Sourced by tools/run.sh --demo and tools/screenshots.sh: a sample notebook for
# the program on Linux.
#
# vr_demo_machine DIR HELPER puts the recording test helper (HELPER) into DIR/bin
# as every Windows tool the program starts (winget, cmd.exe, PowerShell, djoin,
# netsh, schtasks, shutdown, icacls), each answering like the real one on a
# healthy notebook and recording its arguments in DIR/calls/<tool>.log; writes a
# drive C: with the antivirus agent, a registry with a customer number and a
# Desktop folder; and sets vr_demo_env to the variables the program's Linux
# stand-ins read. Start the program with: env "${vr_demo_env[@]}" PROGRAM
vr_demo_machine() {
  local dir=$1 helper=$2
  mkdir -p "$dir/bin" "$dir/calls" "$dir/codes" "$dir/Desktop"

  # standin TOOL ACTION...: a script that runs the helper with the actions.
  _vr_standin() {
    local tool=$1; shift
    { printf '#!/bin/sh\nexec %q record %q' "$helper" "$dir/calls/$tool.log"; printf ' %q' "$@"
      printf ' --args "$@"\n'; } >"$dir/bin/$tool"
    chmod +x "$dir/bin/$tool"
  }

  local agent="$dir/drives/C/Program Files (x86)/Trend Micro/Client Server Security Agent"
  mkdir -p "$agent"
  touch "$agent/PccNtMon.exe"
  # Customer 00042 is in the server kit's documentation stand-in.
  cat >"$dir/registry.json" <<'EOF'
{"HKLM\\SOFTWARE\\VelmorComputer": {"CustomerNumber": {"type": "REG_SZ", "data": "00042"}},
 "HKLM\\SOFTWARE\\VoradoRiva": {"NewHostName": {"type": "REG_SZ", "data": "00042-NB-05"}}}
EOF

  # cmd.exe: the WMI questions of the Dashboard and the footer, the batch
  # scripts of a deployment (not run: Linux has no cmd), netsh and the update
  # loop's commands.
  _vr_standin cmd.exe \
    when LicenseStatus crlf 1 exit 0 end \
    when ChassisTypes crlf 10 exit 0 end \
    when Win32_BIOS crlf 5CG1234XYZ crlf "HP EliteBook 845 G8 Notebook PC" exit 0 end \
    when netsh print "Profile VelmorLab is added on interface Wi-Fi." exit 0 end \
    when .bat print "Demo: the batch script stands in for the real one." sleep 700 \
      print "The setting is applied." exit 0 end
  local hardware=(when Win32_PnPEntity print 0 exit 0 end
    when GetFolderPath print "$dir/Desktop" exit 0 end
    when getHardwareInfo.ps1
    print "CPU=AMD Ryzen 7 PRO 5850U with Radeon Graphics" print CORES=8 print THREADS=16
    print RAMBYTES=34359738368 print RAMMODULES=2 print RAMSLOTSTOTAL=2 print RAMTYPE=DDR4
    print SERIAL=5CG1234XYZ print "DISK=NVMe|512110190592|C:" print IP=192.168.1.20 print IP=fd00::20
    print "GPU=AMD Radeon(TM) Graphics" exit 0 end
    when .ps1 print "Demo: the PowerShell script stands in for the real one." sleep 900
    print "Done." exit 0 end)
  _vr_standin powershell "${hardware[@]}"
  _vr_standin powershell.exe "${hardware[@]}"
  # winget: every install succeeds after a short download, except Discord's,
  # whose installer fails the way an MSI does, to show a failed row.
  _vr_standin winget \
    when reset print "Resetting all sources..." print "Done" exit 0 end \
    when update print "Updating all sources..." sleep 400 print "Done" exit 0 end \
    when Discord.Discord print "Found Discord [Discord.Discord]" cr 8 120 \
      print "Installer failed: 0x80070643" exit 0x8A150006 end \
    when uninstall print "Found an installed package matching input criteria." sleep 500 \
      print "Successfully uninstalled" exit 0 end \
    when install print "Found the package in the winget source." cr 12 120 \
      print "Successfully verified installer hash" print "Starting package install..." sleep 600 \
      print "Successfully installed" exit 0 end \
    exit 0
  _vr_standin djoin print "Provisioning the computer..." sleep 600 \
    print "The operation completed successfully." exit 0
  _vr_standin netsh exit 0
  _vr_standin schtasks print 'SUCCESS: The scheduled task "VoradoRivaUpdateLoop" has successfully been created.' exit 0
  _vr_standin shutdown print "Demo: shutdown is a stand-in here; nothing restarts." exit 0
  _vr_standin icacls exit 0

  # An administrator's session, as a deployment needs one.
  vr_demo_env=(PATH="$dir/bin:$PATH" VORADORIVA_EXIT_CODE_DIR="$dir/codes"
    VORADORIVA_WINDOWS_RELEASE="Windows 11" VORADORIVA_WINDOWS_EDITION=Professional
    VORADORIVA_DRIVES="$dir/drives" VORADORIVA_REGISTRY_FILE="$dir/registry.json"
    VORADORIVA_UI_LOCALE=de-AT VORADORIVA_ELEVATED=1 VORADORIVA_SHELL_LOG="$dir/calls/open.log"
    COMPUTERNAME=NB-4711 USERNAME=tech)
  # The host's own shutdown must never be the one that answers.
  if [[ $(PATH="$dir/bin:$PATH" command -v shutdown) != "$dir/bin/shutdown" ]]; then
    echo "demo: the shutdown stand-in is not the first on PATH" >&2
    return 1
  fi
}
