#include "deployment_catalog.h"

#include <algorithm>
#include <set>

namespace voradoriva::core {

namespace {

const std::string NP = "New PC";
const std::string NB = "New PC (Business)";
const std::string CL = "Cleanup";
const std::string LI = "Light";

std::string icon(const std::string& stem) { return "program_icons/" + stem + ".png"; }

CatalogTable build_programs()
{
    return {
        {"Browsers",
         {
             {.name = "Google Chrome",
              .id = R"(scripts\bat\installChrome.bat)",
              .type = "bat",
              .icon_path = icon("chrome"),
              .presets = {NP, NB},
              .pin_targets = {"Google Chrome"}},
             {.name = "Microsoft Edge",
              .id = "Microsoft.Edge",
              .type = "winget",
              .icon_path = icon("edge"),
              .pin_targets = {"Microsoft Edge"}},
             {.name = "Mozilla Firefox",
              .id = "Mozilla.Firefox",
              .type = "winget",
              .icon_path = icon("firefox"),
              .needs_locale = true,
              .pin_targets = {"Firefox"}},
             {.name = "Zen Browser",
              .id = "Zen-Team.Zen-Browser",
              .type = "winget",
              .icon_path = icon("zenBrowser"),
              .pin_targets = {"Zen"}},
         }},
        {"Office Programs",
         {
             {.name = "Microsoft 365 Apps",
              .id = R"(scripts\bat\installMicrosoft365Apps.bat)",
              .type = "bat",
              .icon_path = icon("microsoft365"),
              .presets = {NB},
              .exclusive_group = "office_suite",
              .pin_targets = {"Word", "Excel", "PowerPoint", "Outlook"}},
             {.name = "Apache OpenOffice",
              .id = "Apache.OpenOffice",
              .type = "winget",
              .icon_path = icon("openOffice"),
              .exclusive_group = "office_suite",
              .pin_targets = {"OpenOffice"}},
             {.name = "LibreOffice",
              .id = "TheDocumentFoundation.LibreOffice",
              .type = "winget",
              .icon_path = icon("libreOffice"),
              .exclusive_group = "office_suite",
              .pin_targets = {"LibreOffice"}},
             {.name = "Mozilla Thunderbird",
              .id = "Mozilla.Thunderbird",
              .type = "winget",
              .icon_path = icon("thunderbird"),
              .needs_locale = true,
              .pin_targets = {"Thunderbird"}},
             {.name = "Bit4id InfoCamere Firma4ng",
              .id = "Bit4id.Firma4ng.InfoCamere",
              .type = "winget",
              .icon_path = icon("infocamere")},
             {.name = "Bit4id InfoCamere Sign Desktop",
              .id = "Bit4id.SignDesktop.InfoCamere",
              .type = "winget",
              .icon_path = icon("infocamere")},
             {.name = "Adobe Acrobat Reader",
              .id = "Adobe.Acrobat.Reader.64-bit",
              .type = "winget",
              .icon_path = icon("acrobat"),
              .pin_targets = {"Adobe Acrobat"}},
             {.name = "Foxit PDF Reader",
              .id = "Foxit.FoxitReader",
              .type = "winget",
              .icon_path = icon("foxit"),
              .pin_targets = {"Foxit PDF Reader"}},
             {.name = "PDF24 Creator",
              .id = "geeksoftwareGmbH.PDF24Creator",
              .type = "winget",
              .icon_path = icon("pdf24")},
         }},
        {"Remote Connection Tools",
         {
             {.name = "VelmorHelp",
              .id = R"(scripts\bat\installVelmorHelp.bat)",
              .type = "bat",
              .icon_path = icon("rustdesk"),
              .presets = {NP, NB, CL},
              .exclusive_group = "velmorhelp"},
             {.name = "VelmorHelp (Norvale)",
              .id = R"(scripts\bat\installVelmorHelpNorvale.bat)",
              .type = "bat",
              .icon_path = icon("rustdesk"),
              .exclusive_group = "velmorhelp"},
             {.name = "TeamViewer", .id = "TeamViewer.TeamViewer", .type = "winget", .icon_path = icon("teamviewer")},
             {.name = "AnyDesk", .id = "AnyDesk.AnyDesk", .type = "winget", .icon_path = icon("anydesk")},
         }},
        {"VPN & Network Tools",
         {
             {.name = "Endian Connect App",
              .id = R"(scripts\bat\installEndianConnect.bat)",
              .type = "bat",
              .icon_path = icon("endian")},
             {.name = "OpenVPN Connect",
              .id = "OpenVPNTechnologies.OpenVPNConnect",
              .type = "winget",
              .icon_path = icon("openvpnconnect")},
             {.name = "WireGuard", .id = "WireGuard.WireGuard", .type = "winget", .icon_path = icon("wireguard")},
             {.name = "Advanced IP Scanner",
              .id = "Famatech.AdvancedIPScanner",
              .type = "winget",
              .icon_path = icon("advancedIPScanner")},
         }},
        {"Business Programs",
         {
             {.name = "Atera Monitoring Agent",
              .id = R"(scripts\ps1\installAteraAgent.ps1)",
              .type = "ps1",
              .icon_path = icon("atera"),
              .presets = {NB},
              .requires_customer_number = true},
             {.name = "Parallels RAS Client",
              .id = R"(scripts\bat\installParallelsRASClient.bat)",
              .type = "bat",
              .icon_path = icon("parallelsRasAgent"),
              .pin_targets = {"Parallels Client"}},
         }},
        {"Backup Programs",
         {
             {.name = "Veeam Agent", .id = "Veeam.VeeamAgent", .type = "winget", .icon_path = icon("veeamAgent")},
             {.name = "Terra Cloud Backup Agent",
              .id = R"(scripts\bat\installTerraCloudAgent.bat)",
              .type = "bat",
              .icon_path = icon("terra")},
         }},
        {"Gaming & Entertainment",
         {
             {.name = "Steam",
              .id = "Valve.Steam",
              .type = "winget",
              .icon_path = icon("steam"),
              .pin_targets = {"Steam"}},
             {.name = "Discord", .id = "Discord.Discord", .type = "winget", .icon_path = icon("discord")},
         }},
        {"Other",
         {
             {.name = "SmartFarmer",
              .id = R"(scripts\bat\installSmartFarmer.bat)",
              .type = "bat",
              .icon_path = icon("smartfarmer"),
              .pin_targets = {"SmartFarmer"}},
             {.name = "PuTTY", .id = "PuTTY.PuTTY", .type = "winget", .icon_path = icon("putty")},
             {.name = "Java", .id = "Oracle.JavaRuntimeEnvironment", .type = "winget", .icon_path = icon("java")},
             {.name = "Quick Share", .id = "Google.QuickShare", .type = "winget", .icon_path = icon("quickshare")},
             {.name = "Dropbox", .id = "Dropbox.Dropbox", .type = "winget", .icon_path = icon("dropbox")},
             {.name = "VLC Media Player", .id = "VideoLAN.VLC", .type = "winget", .icon_path = icon("vlc")},
             {.name = "Windows Scanner", .id = "9WZDNCRFJ3PV", .type = "winget", .icon_path = icon("windowsScanner")},
             {.name = "Microsoft PowerToys",
              .id = "Microsoft.PowerToys",
              .type = "winget",
              .icon_path = icon("powertoys")},
             {.name = "Zoom Workplace", .id = "Zoom.Zoom", .type = "winget", .icon_path = icon("zoom")},
             {.name = "PowerShell", .id = "Microsoft.PowerShell", .type = "winget", .icon_path = icon("powershell")},
         }},
    };
}

CatalogEntry bat(std::string name, const std::string& script, std::string description, std::vector<std::string> presets,
                 bool detached = false)
{
    return {.name = std::move(name),
            .id = R"(scripts\bat\)" + script,
            .type = "bat",
            .presets = std::move(presets),
            .detached = detached,
            .description = std::move(description)};
}

CatalogEntry ps1(std::string name, const std::string& script, std::string description, std::vector<std::string> presets,
                 bool requires_customer_number = false)
{
    return {.name = std::move(name),
            .id = R"(scripts\ps1\)" + script,
            .type = "ps1",
            .presets = std::move(presets),
            .requires_customer_number = requires_customer_number,
            .description = std::move(description)};
}

CatalogEntry uninstall(std::string name, std::string id, std::string description, std::vector<std::string> presets)
{
    return {.name = std::move(name),
            .id = std::move(id),
            .type = "winget_uninstall",
            .presets = std::move(presets),
            .description = std::move(description)};
}

CatalogTable build_tweaks()
{
    const std::vector<std::string> all = {NP, NB, CL, LI};
    const std::vector<std::string> np_nb_cl = {NP, NB, CL};
    return {
        {"Updates & Maintenance",
         {bat("Upgrade all programs via winget", "upgradeProgramsViaWinget.bat",
              "Upgrades every program that winget can update to its latest version, silently. Cannot be undone: older "
              "versions are not kept.",
              np_nb_cl)}},
        {"Velmor Default Settings",
         {
             bat("Disable Bitlocker Encryption", "disableBitlocker.bat",
                 "Turns BitLocker off on every encrypted fixed drive (decryption goes on in the background) and stops "
                 "Windows from encrypting the device by itself. Undo by turning BitLocker on again.",
                 {NP, NB}),
             ps1("Rename Computer (automatically)", "renameComputerAutomatically.ps1",
                 "Renames the PC to customer number, computer type and the next number free in Hudu and DNS "
                 "(00069-PC-05); applies after the restart. Undo by renaming it by hand.",
                 {NB}, true),
             bat("Disable Fast Boot", "disableFastBoot.bat",
                 "Turns Fast Startup off, so that a shutdown really ends the session and drivers and updates load "
                 "fresh. Undo in the power options.",
                 np_nb_cl),
             bat("Add Velmor OEM Information", "addingVelmorComputerOEM.bat",
                 "Writes the company's name, support address, phone, hours and logo into the system information of "
                 "Windows. Undo by deleting the OEMInformation registry values.",
                 {NP, NB}),
             bat("Turn off Windows Welcome Experience", "turnOffWindowsWelcomeExperience.bat",
                 "Stops the welcome screen after updates and the \"finish setting up your device\" prompt for the "
                 "current user. Undo in the notification settings.",
                 all),
             bat("Allow all app sources", "changeAppSourcesToAll.bat",
                 "Lets apps be installed from anywhere, not only from the Microsoft Store. Undo in Settings under "
                 "\"Choose where to get apps\".",
                 all),
             bat("Hide Account Protection in Windows Security", "hideAccountProtectionWindowsSecurity.bat",
                 "Hides Windows Security's Account protection area, which urges local accounts to use a Microsoft "
                 "account, by policy. Undo by removing the policy value.",
                 np_nb_cl),
             bat("Disable PUA Protection", "disablePUAProtection.bat",
                 "Turns off Microsoft Defender's blocking of potentially unwanted apps, which stops some legitimate "
                 "tools. Undo in Windows Security under App & browser control.",
                 all),
             bat("Disable Smart App Control", "disableSmartAppControl.bat",
                 "Turns Smart App Control off (Windows 11), complete after the restart. Cannot be undone: Windows "
                 "turns it on again only with a reinstall.",
                 all),
             bat("Allow unsigned remote connections", "allowUnsignedRemoteConnections.bat",
                 "Lets Remote Desktop open .rdp files from unknown and valid publishers without blocking them, for the "
                 "machine and the current user. Undo by removing the policy values.",
                 np_nb_cl),
         }},
        {"Customization",
         {
             bat("Set Color Scheme", "setColorScheme.bat",
                 "Sets the company's dark or light colour scheme for Windows and apps of the current user. Undo in the "
                 "colour settings.",
                 {NP, NB, LI}),
             bat("Set Wallpaper (automatically)", "setWallpaper.bat",
                 "Downloads the company wallpaper from the file server and makes it the current user's desktop "
                 "background. Undo in the background settings.",
                 {NP, NB, LI}),
             bat("Set Taskbar Search to Icon Only", "setTaskbarSearchIcon.bat",
                 "Shows the taskbar search as an icon instead of a box for the current user. Undo in the taskbar "
                 "settings.",
                 all),
             bat("Remove Widgets from Taskbar", "disableWidgets.bat",
                 "Removes Widgets (Windows 11) and News and interests (Windows 10) from the taskbar by policy. Undo by "
                 "removing the policy values.",
                 all, true),
             ps1("Pin Installed Programs to Taskbar", "setTaskbarPrograms.ps1",
                 "Pins the programs this tool has installed on this PC to the current user's taskbar, restarting "
                 "Explorer once. Undo by unpinning them.",
                 all),
         }},
        {"Special Settings",
         {
             bat("Enable End Task Feature", "enableEndTask.bat",
                 "Adds \"End task\" to the right-click menu of taskbar buttons for the current user. Undo in the "
                 "developer settings.",
                 all),
             ps1("Add to Velmor Doc", "addToVelmorDoc.ps1",
                 "Adds this PC (name, serial number, model, manufacturer) to the customer's documentation in Hudu, or "
                 "updates its entry there. Undo by deleting the asset in Hudu.",
                 {NB}, true),
         }},
        {"Program Uninstallation",
         {
             uninstall("Uninstall Microsoft 365 Copilot", "9WZDNCRD29V9",
                       "Removes the Microsoft 365 Copilot app with winget. Undo by installing it again from the "
                       "Microsoft Store.",
                       np_nb_cl),
             uninstall(
                 "Uninstall Microsoft Copilot", "9NHT9RB2F4HD",
                 "Removes the Microsoft Copilot app with winget. Undo by installing it again from the Microsoft Store.",
                 np_nb_cl),
             uninstall("Uninstall Outlook (new)", "9NRX63209R7B",
                       "Removes the new Outlook app with winget; classic Outlook stays. Undo by installing it again "
                       "from the Microsoft Store.",
                       np_nb_cl),
         }},
        {"System Checks",
         {bat("Check Memory on next reboot", "checkMemoryOnNextReboot.bat",
              "Runs the Windows Memory Diagnostic once at the next restart, then Windows starts as usual. Nothing to "
              "undo: it runs only once.",
              {CL}, true)}},
        {"Cleanup",
         {
             bat("Start Disk Cleanup of Drive C:", "startDiskCleanup.bat",
                 "Runs Disk Cleanup unattended on temporary files, caches, update leftovers, logs and the recycle bin, "
                 "never on Downloads or old Windows installations. Cannot be undone.",
                 {CL}),
             bat("Repair System Files (DISM + SFC)", "repairSystemFiles.bat",
                 "Repairs the Windows component store with DISM, then the protected system files with SFC; takes a "
                 "while. Nothing to undo: only damaged files are replaced.",
                 {}),
             bat("Find and remove junkware", "startScanWithAdwCleaner.bat",
                 "Downloads AdwCleaner from the company file server and removes the adware and junkware it finds. Undo "
                 "from AdwCleaner's quarantine.",
                 {CL}),
             bat("Hide PowerShell Folder if exists", "removePowerShellFolder.bat",
                 "Hides the WindowsPowerShell and PowerShell folders in the current user's Documents; their content "
                 "stays. Undo by clearing the folders' Hidden attribute.",
                 all),
             bat("Reset Explorer View Settings", "resetExplorerViewSettings.bat",
                 "Makes Explorer forget every folder's layout, sorting, grouping and column widths for the current "
                 "user. Cannot be undone.",
                 {CL}),
             bat("Delete empty folders in C:", "deleteEmptyFoldersInC.bat",
                 "Deletes folders at the top of drive C: that hold no file at any depth; Windows' own, hidden, system "
                 "and linked folders stay. Cannot be undone.",
                 np_nb_cl),
             bat("Empty Recycling Bin", "emptyingRecycleBin.bat",
                 "Deletes everything in the recycle bin of every user on every fixed drive for good. Cannot be undone.",
                 all),
         }},
        {"Clearing Histories",
         {
             bat("Clear Run History", "clearRunHistory.bat",
                 "Clears the commands typed into the Run dialog (Win+R) for the current user. Cannot be undone.", all),
             bat("Clear Registry History", "clearRegistryHistory.bat",
                 "Makes the Registry Editor forget the key it showed last, for the current user. Cannot be undone.",
                 all),
             bat("Clear PowerShell History", "clearPowerShellHistory.bat",
                 "Deletes the command history that PowerShell keeps for the current user. Cannot be undone.", all),
             bat("Clear File and Folder History", "clearFileHistory.bat",
                 "Clears the current user's recent files and folders, jump lists, Quick Access history and the file "
                 "dialogs' lists. Cannot be undone.",
                 all, true),
             bat("Clear Explorer Address Bar History", "clearExplorerAddressBarHistory.bat",
                 "Clears the addresses typed into Explorer's address bar for the current user. Cannot be undone.", all),
             ps1("Clear Notifications", "clearNotifications.ps1",
                 "Clears every notification in the current user's notification centre. Cannot be undone.", all),
         }},
    };
}

}  // namespace

const CatalogTable& PROGRAMS()
{
    static const CatalogTable table = build_programs();
    return table;
}

const CatalogTable& TWEAKS()
{
    static const CatalogTable table = build_tweaks();
    return table;
}

std::vector<std::string> compute_presets_list(const std::vector<const CatalogTable*>& tables)
{
    // std::string compares bytewise, which for UTF-8 is code-point order.
    std::set<std::string> names;
    for (const CatalogTable* table : tables)
        for (const auto& category : *table)
            for (const auto& entry : category.entries)
                names.insert(entry.presets.begin(), entry.presets.end());
    return {names.begin(), names.end()};
}

const std::vector<std::string>& PRESETS_LIST()
{
    static const std::vector<std::string> list = compute_presets_list({&PROGRAMS(), &TWEAKS()});
    return list;
}

std::vector<const CatalogEntry*> find_entries(const CatalogTable& table, const std::string& id)
{
    std::vector<const CatalogEntry*> found;
    for (const auto& category : table)
        for (const auto& entry : category.entries)
            if (entry.id == id)
                found.push_back(&entry);
    return found;
}

}  // namespace voradoriva::core
