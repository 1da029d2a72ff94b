#!/usr/bin/env python3
"""Tests of tools/gen_company_file.py: values that could break out of the batch
or PowerShell quoting are refused, and allowed values come back unchanged when
cmd.exe reads the generated company.cmd (under Wine, where it is installed)."""

from __future__ import annotations

import copy
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import tomllib
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
_spec = importlib.util.spec_from_file_location('gen_company_file', ROOT / 'tools' / 'gen_company_file.py')
gen = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(gen)

with (Path(__file__).parent / 'company_example.toml').open('rb') as _fh:
    EXAMPLE = {'base_url': 'https://files.velmor.example/', 'hudu_url': 'https://docs.velmor.example',
               **tomllib.load(_fh)}

# Allowed, but awkward for a batch file or a PowerShell string.
TRICKY_TEXT = "Velmor (IT) O'Brien; a=b, c [d] {e} #1 $x @y ~z"


def settings_with(**company) -> dict:
    settings = copy.deepcopy(EXAMPLE)
    for key, value in company.items():
        if value is None:
            del settings['company'][key]
        else:
            settings['company'][key] = value
    return settings


class RejectedValues(unittest.TestCase):
    CASES = [
        ('percent', settings_with(oem_manufacturer='100% Velmor')),
        ('caret', settings_with(oem_manufacturer='a^b')),
        ('ampersand', settings_with(oem_support_hours='Mon & Tue')),
        ('pipe', settings_with(oem_support_phone='1|2')),
        ('angle brackets', settings_with(oem_manufacturer='<Velmor>')),
        ('double quote', settings_with(oem_manufacturer='Velmor "IT"')),
        ('exclamation mark', settings_with(oem_manufacturer='Velmor!')),
        ('line break', settings_with(oem_support_hours='Mon\r\nexit')),
        ('non-ASCII', settings_with(oem_manufacturer='Velmor S\u00fcd')),
        ('path escaping base_url', settings_with(wallpaper_path='Deployment/../../etc/x.jpg')),
        ('absolute path', settings_with(wallpaper_path='/Deployment/x.jpg')),
        ('path with blank', settings_with(wallpaper_path='Deployment/my wallpaper.jpg')),
        ('percent-escaped path', settings_with(wallpaper_path='Deployment/my%20wallpaper.jpg')),
        ('http address', settings_with(oem_support_url='http://www.velmor.example/')),
        ('address with query', settings_with(atera_agent_download_url='https://a.example/x?y=1')),
        ('quoted installer argument', settings_with(terra_installer_args='/v"/qn"')),
        ('e-mail with blank', settings_with(atera_integrator_login='it @velmor.example')),
        ('unknown colour scheme', settings_with(color_scheme='blue')),
        ('layout id not a number', settings_with(hudu_computer_asset_layout_id='1; rm')),
        ('empty required value', settings_with(oem_manufacturer='')),
        ('missing key', settings_with(adwcleaner_path=None)),
        ('unknown key', settings_with(oem_manufactrer='typo')),
        ('boolean value', settings_with(color_scheme=True)),
    ]

    def test_each_is_refused(self):
        for label, settings in self.CASES:
            with self.subTest(label):
                with self.assertRaises(gen.SettingsError):
                    gen.collect_values(settings)

    def test_base_url_must_end_with_slash(self):
        settings = copy.deepcopy(EXAMPLE)
        settings['base_url'] = 'https://files.velmor.example'
        with self.assertRaises(gen.SettingsError):
            gen.collect_values(settings)

    def test_invalid_settings_leave_old_files_alone(self):
        with tempfile.TemporaryDirectory() as tmp:
            tmp_path = Path(tmp)
            base = tmp_path / 'settings.toml'
            base.write_text('base_url = "https://files.velmor.example/"\n[company]\noem_manufacturer = "a%b"\n')
            out = tmp_path / 'out'
            out.mkdir()
            (out / 'company.cmd').write_bytes(b'old')
            self.assertEqual(gen.main(['--base', str(base), '--out-dir', str(out)]), 2)
            self.assertEqual((out / 'company.cmd').read_bytes(), b'old')
            self.assertFalse((out / 'company.ps1').exists())


class RenderedFiles(unittest.TestCase):
    def setUp(self):
        self.values = gen.collect_values(settings_with(oem_manufacturer=TRICKY_TEXT))

    def test_override_file_is_merged_over_base(self):
        with tempfile.TemporaryDirectory() as tmp:
            base = Path(tmp) / 'base.toml'
            override = Path(tmp) / 'company.toml'
            base.write_text('base_url = "https://files.velmor.example/"\n[links]\nwiki = "x"\n')
            override.write_text('base_url = "https://files.other.example/"\n'
                                + (Path(__file__).parent / 'company_example.toml').read_text())
            values = dict(gen.collect_values(gen.load_settings(base, override)))
            self.assertEqual(values['VR_BASE_URL'], 'https://files.other.example/')
            self.assertEqual(values['VR_COLOR_SCHEME'], 'dark')

    def test_powershell_quotes_are_doubled(self):
        ps1 = gen.render_ps1(self.values).decode('ascii')
        self.assertIn("$VR_OEM_MANUFACTURER = 'Velmor (IT) O''Brien; a=b, c [d] {e} #1 $x @y ~z'\r\n", ps1)

    def test_batch_file_has_crlf_and_no_bom(self):
        cmd = gen.render_cmd(self.values)
        self.assertFalse(cmd.startswith(b'\xef\xbb\xbf'))
        self.assertEqual(cmd.count(b'\n'), cmd.count(b'\r\n'))

    @unittest.skipUnless(shutil.which('wine') or Path('/usr/lib/wine/wine64').exists(), 'Wine is not installed')
    def test_cmd_reads_every_value_back_unchanged(self):
        wine = '/usr/lib/wine/wine64' if Path('/usr/lib/wine/wine64').exists() else shutil.which('wine')
        with tempfile.TemporaryDirectory() as tmp:
            tmp_path = Path(tmp)
            (tmp_path / 'company.cmd').write_bytes(gen.render_cmd(self.values))
            # Prints each value between markers, through quoted expansion as the scripts use it.
            lines = ['@echo off', 'call "%~dp0company.cmd"']
            lines += [f'echo [{name}]"%{name}%"' for name, _ in self.values]
            (tmp_path / 'show.cmd').write_bytes(('\r\n'.join(lines) + '\r\n').encode('ascii'))
            env = dict(os.environ, WINEDEBUG='-all')
            env.setdefault('WINEPREFIX', str(Path(tempfile.gettempdir()) / 'voradoriva-wine-data-tests'))
            windows_path = 'Z:' + str(tmp_path / 'show.cmd').replace('/', '\\')
            result = subprocess.run([wine, 'cmd', '/c', windows_path], capture_output=True, env=env, timeout=300)
            output = result.stdout.decode('ascii', 'replace').replace('\r\n', '\n')
            for name, value in self.values:
                self.assertIn(f'[{name}]"{value}"\n', output)


if __name__ == '__main__':
    unittest.main()
