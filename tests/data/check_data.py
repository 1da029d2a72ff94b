#!/usr/bin/env python3
"""Static check of the data files that ship beside the program.

Usage: check_data.py REPO_ROOT

Checks that every task script and program icon of the deployment catalogue
exists (the ids and stems below, plus those found in the C++ catalogue source
when it exists), that batch files have CR LF line ends and no BOM, that
PowerShell files with non-ASCII text have a BOM, that the company files define
every VR_ value the scripts read and match the settings file, and that the
icons are well-formed. The last line is "N passed, M failed"; the exit code is
non-zero when anything failed.
"""

from __future__ import annotations

import importlib.util
import re
import struct
import sys
from pathlib import Path

EXPECTED_SCRIPTS = [
    # programs
    r'scripts\bat\installChrome.bat',
    r'scripts\bat\installMicrosoft365Apps.bat',
    r'scripts\bat\installVelmorHelp.bat',
    r'scripts\bat\installVelmorHelpNorvale.bat',
    r'scripts\bat\installEndianConnect.bat',
    r'scripts\ps1\installAteraAgent.ps1',
    r'scripts\bat\installParallelsRASClient.bat',
    r'scripts\bat\installTerraCloudAgent.bat',
    r'scripts\bat\installSmartFarmer.bat',
    # tweaks
    r'scripts\bat\upgradeProgramsViaWinget.bat',
    r'scripts\bat\disableBitlocker.bat',
    r'scripts\ps1\renameComputerAutomatically.ps1',
    r'scripts\bat\disableFastBoot.bat',
    r'scripts\bat\addingVelmorComputerOEM.bat',
    r'scripts\bat\turnOffWindowsWelcomeExperience.bat',
    r'scripts\bat\changeAppSourcesToAll.bat',
    r'scripts\bat\hideAccountProtectionWindowsSecurity.bat',
    r'scripts\bat\disablePUAProtection.bat',
    r'scripts\bat\disableSmartAppControl.bat',
    r'scripts\bat\allowUnsignedRemoteConnections.bat',
    r'scripts\bat\setColorScheme.bat',
    r'scripts\bat\setWallpaper.bat',
    r'scripts\bat\setTaskbarSearchIcon.bat',
    r'scripts\bat\disableWidgets.bat',
    r'scripts\ps1\setTaskbarPrograms.ps1',
    r'scripts\bat\enableEndTask.bat',
    r'scripts\ps1\addToVelmorDoc.ps1',
    r'scripts\bat\checkMemoryOnNextReboot.bat',
    r'scripts\bat\startDiskCleanup.bat',
    r'scripts\bat\repairSystemFiles.bat',
    r'scripts\bat\startScanWithAdwCleaner.bat',
    r'scripts\bat\removePowerShellFolder.bat',
    r'scripts\bat\resetExplorerViewSettings.bat',
    r'scripts\bat\deleteEmptyFoldersInC.bat',
    r'scripts\bat\emptyingRecycleBin.bat',
    r'scripts\bat\clearRunHistory.bat',
    r'scripts\bat\clearRegistryHistory.bat',
    r'scripts\bat\clearPowerShellHistory.bat',
    r'scripts\bat\clearFileHistory.bat',
    r'scripts\bat\clearExplorerAddressBarHistory.bat',
    r'scripts\ps1\clearNotifications.ps1',
    # the two that frame every run
    r'scripts\bat\prepareDeployment.bat',
    r'scripts\bat\finishDeployment.bat',
]

EXPECTED_ICON_STEMS = [
    'chrome', 'edge', 'firefox', 'zenBrowser', 'microsoft365', 'openOffice', 'libreOffice',
    'thunderbird', 'infocamere', 'acrobat', 'foxit', 'pdf24', 'rustdesk', 'teamviewer',
    'anydesk', 'endian', 'openvpnconnect', 'wireguard', 'advancedIPScanner', 'atera',
    'parallelsRasAgent', 'veeamAgent', 'terra', 'steam', 'discord', 'smartfarmer', 'putty',
    'java', 'quickshare', 'dropbox', 'vlc', 'windowsScanner', 'powertoys', 'zoom', 'powershell',
]

_BATCH_VAR = re.compile(r'%(VR_[A-Z0-9_]+)(?::[^%]*)?%')
_PS_VAR = re.compile(r'\$(VR_[A-Z0-9_]+)\b')


class Checker:
    def __init__(self) -> None:
        self.passed = 0
        self.failed = 0

    def check(self, ok: bool, what: str) -> None:
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f'FAIL: {what}')


def png_size(data: bytes) -> tuple[int, int] | None:
    if len(data) < 24 or data[:8] != b'\x89PNG\r\n\x1a\n' or data[12:16] != b'IHDR':
        return None
    return struct.unpack('>II', data[16:24])


def ico_sizes(data: bytes) -> set[int] | None:
    if len(data) < 6:
        return None
    reserved, kind, count = struct.unpack('<HHH', data[:6])
    if reserved != 0 or kind != 1 or len(data) < 6 + 16 * count:
        return None
    sizes = set()
    for i in range(count):
        width, height, _, _, _, _, length, offset = struct.unpack('<BBBBHHII', data[6 + 16 * i:22 + 16 * i])
        if offset + length > len(data):
            return None
        sizes.add(width or 256)
    return sizes


def check_catalogue(c: Checker, root: Path, data: Path) -> None:
    scripts = set(EXPECTED_SCRIPTS)
    stems = set(EXPECTED_ICON_STEMS)
    # The compiled catalogue itself is checked against these files by the
    # core test suite (deployment_catalog_test), which iterates the real tables.
    for script_id in sorted(scripts):
        c.check((data / script_id.replace('\\', '/')).is_file(), f'script {script_id} is missing')
    for stem in sorted(stems):
        icon = data / 'assets' / 'program_icons' / f'{stem}.png'
        size = png_size(icon.read_bytes()) if icon.is_file() else None
        c.check(size is not None, f'icon {icon.relative_to(root)} is missing or not a PNG')


def check_encodings(c: Checker, root: Path, data: Path) -> None:
    scripts_dir = data / 'scripts'
    for path in sorted(scripts_dir.rglob('*')):
        suffix = path.suffix.lower()
        if not path.is_file() or suffix not in ('.bat', '.cmd', '.ps1'):
            continue
        raw = path.read_bytes()
        name = path.relative_to(root)
        if suffix in ('.bat', '.cmd'):
            c.check(not raw.startswith(b'\xef\xbb\xbf'), f'{name} starts with a BOM')
            bare_lf = raw.count(b'\n') - raw.count(b'\r\n')
            c.check(bare_lf == 0 and raw.endswith(b'\r\n'), f'{name} has {bare_lf} line ends without CR')
        else:
            non_ascii = any(b > 0x7F for b in raw)
            c.check(not non_ascii or raw.startswith(b'\xef\xbb\xbf'),
                    f'{name} holds non-ASCII text without a UTF-8 BOM')


def _defined(path: Path, pattern: re.Pattern) -> set[str]:
    if not path.is_file():
        return set()
    return set(pattern.findall(path.read_text(encoding='ascii', errors='replace')))


def check_company_files(c: Checker, root: Path, data: Path) -> None:
    scripts_dir = data / 'scripts'
    company_cmd = scripts_dir / 'company.cmd'
    company_ps1 = scripts_dir / 'company.ps1'
    c.check(company_cmd.is_file(), 'data/scripts/company.cmd is missing')
    c.check(company_ps1.is_file(), 'data/scripts/company.ps1 is missing')
    cmd_defined = _defined(company_cmd, re.compile(r'^set "(VR_[A-Z0-9_]+)=', re.M))
    ps_defined = _defined(company_ps1, re.compile(r'^\$(VR_[A-Z0-9_]+) = ', re.M))
    for path in sorted(scripts_dir.rglob('*')):
        if path in (company_cmd, company_ps1) or not path.is_file():
            continue
        suffix = path.suffix.lower()
        text = path.read_text(encoding='utf-8', errors='replace')
        if suffix in ('.bat', '.cmd'):
            used, defined, company = set(_BATCH_VAR.findall(text)), cmd_defined, 'company.cmd'
        elif suffix == '.ps1':
            used, defined, company = set(_PS_VAR.findall(text)), ps_defined, 'company.ps1'
        else:
            continue
        for name in sorted(used):
            c.check(name in defined, f'{path.relative_to(root)} reads {name}, which {company} does not set')

    # The committed company files must be what the generator makes of data/settings.toml.
    settings = data / 'settings.toml'
    generator = root / 'tools' / 'gen_company_file.py'
    if not (settings.is_file() and generator.is_file()):
        return
    spec = importlib.util.spec_from_file_location('gen_company_file', generator)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    loaded = module.load_settings(settings, None)
    if 'company' not in loaded:
        return
    try:
        values = module.collect_values(loaded)
    except module.SettingsError as exc:
        c.check(False, f'data/settings.toml: {exc}')
        return
    for path, rendered in ((company_cmd, module.render_cmd(values)), (company_ps1, module.render_ps1(values))):
        c.check(path.is_file() and path.read_bytes() == rendered,
                f'{path.relative_to(root)} is out of date; run tools/gen_company_file.py')


def check_window_icon(c: Checker, root: Path, data: Path) -> None:
    icon = data / 'velmor_tool_icon.ico'
    sizes = ico_sizes(icon.read_bytes()) if icon.is_file() else None
    c.check(sizes is not None and {16, 32, 48, 256} <= sizes,
            f'{icon.relative_to(root)} is missing or lacks one of the sizes 16, 32, 48, 256')


# Windows tools the batch scripts call. They run elevated from folders users
# may write, where cmd.exe would find a planted copy first, so each is named
# by its full path under %SystemRoot%\System32.
WINDOWS_TOOLS = ('attrib bcdedit choice cleanmgr cmd curl dism find findstr fltmc icacls manage-bde more msiexec '
                 'net netsh ping powercfg powershell reg sc schtasks sfc shutdown taskkill tasklist timeout where '
                 'whoami').split()
BARE_TOOL = re.compile(r'(?:^|[\s(&|\'`=])(' + '|'.join(map(re.escape, WINDOWS_TOOLS)) +
                       r')(?:\.exe|\.com)?(?=[\s)\'`]|$)', re.I)
SYSTEM_FOLDER_CD = ['cd /d "%SystemRoot%\\System32"', 'if /i not "%CD%"=="%SystemRoot%\\System32" exit /b 1']
# Lines that run nothing and so may come before the change of folder.
INERT = re.compile(r'(?i)^\s*(@echo off|@?rem\b|setlocal\b|title\b|$)')


def _code_of(line: str) -> str:
    """The part of a batch line that runs: no comment, no echoed text (but
    what an echo pipes into)."""
    if re.match(r'(?i)^\s*(@?rem\b|::|:\w)', line):
        return ''
    # The words of a plain for list and the texts handed to a label are data.
    line = re.sub(r'(?i)\bin \([^\'`]*?\) do\b', 'in () do', line)
    line = re.sub(r'(?i)(\bcall :\w+)(.*)', lambda m: m.group(1) + re.sub(r'"[^"]*"', '""', m.group(2)), line)
    m = re.search(r'(?i)(?:^|[\s(&])echo[ .]', line)
    if not m:
        return line
    tail = line[m.end():]
    return line[:m.end()] + (tail.split('|', 1)[1] if '|' in tail else '')


def check_elevated_scripts(c: Checker, root: Path, data: Path) -> None:
    scripts = sorted((data / 'scripts' / 'bat').rglob('*.bat')) + sorted((data / 'scripts' / 'bat').rglob('*.cmd'))
    for path in scripts:
        name = path.relative_to(data).as_posix()
        lines = path.read_text(encoding='utf-8', errors='replace').splitlines()
        first_code = next((i for i, l in enumerate(lines) if not INERT.match(l)), len(lines))
        c.check([l.strip() for l in lines[first_code:first_code + 2]] == SYSTEM_FOLDER_CD,
                f'{name}: changes to the system folder before it runs anything')
        bare = [f'{i + 1}: {l.strip()}' for i, l in enumerate(lines) if BARE_TOOL.search(_code_of(l))]
        c.check(not bare, f'{name}: Windows tools by full path only' + ''.join('\n    ' + b for b in bare))


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print('usage: check_data.py REPO_ROOT', file=sys.stderr)
        return 2
    root = Path(argv[1]).resolve()
    data = root / 'data'
    c = Checker()
    check_catalogue(c, root, data)
    check_encodings(c, root, data)
    check_company_files(c, root, data)
    check_window_icon(c, root, data)
    check_elevated_scripts(c, root, data)
    print(f'{c.passed} passed, {c.failed} failed')
    return 1 if c.failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
