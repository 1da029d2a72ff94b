#!/usr/bin/env python3
"""Writes the company file that the deployment scripts read.

The values come from the program's settings TOML: the built-in data/settings.toml
with the company's own file merged over it. The top-level base_url and hudu_url
and the [company] table become VR_<KEY> variables in two files beside the scripts:

    data/scripts/company.cmd   `set "VR_KEY=value"` lines (CR LF) for the batch scripts
    data/scripts/company.ps1   `$VR_KEY = 'value'` lines for the PowerShell scripts

Every value is checked against what its key may hold, so that no value can break
out of the batch quoting (% ^ & | < > " ! and line breaks are refused) or out of
the PowerShell single quotes. Invalid input ends the run with exit code 2 and
leaves the old files untouched.

Usage: gen_company_file.py [--base BASE_TOML] [--out-dir DIR] [SETTINGS_TOML]
"""

from __future__ import annotations

import argparse
import os
import re
import sys
import tempfile
import tomllib
from pathlib import Path

REPO_ROOT = Path(__file__).resolve().parent.parent

# Printable ASCII without the characters that batch would interpret inside or
# after expansion. Non-ASCII is refused because cmd reads batch files in the OEM
# code page, which the build cannot know.
_TEXT_RE = re.compile(r'^[ #$\'()*+,\-./0-9:;=?@A-Z\[\\\]_`a-z{}~]*$')
_SEGMENT = r'[A-Za-z0-9._~+=,@-]+'
_PATH_RE = re.compile(rf'^{_SEGMENT}(/{_SEGMENT})*$')
_HOST = r'[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*'
_HTTPS_RE = re.compile(rf'^https://{_HOST}(?::[0-9]{{1,5}})?(/({_SEGMENT}/?)*)?$')
_ARGS_RE = re.compile(r'^[A-Za-z0-9 ._:/=,+-]*$')
_EMAIL_RE = re.compile(r'^[A-Za-z0-9._+-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$')
_TOKEN_RE = re.compile(r'^[A-Za-z0-9_-]*$')
_MAX_LEN = 300


class SettingsError(Exception):
    pass


def _check_text(value: str) -> None:
    if not _TEXT_RE.match(value):
        bad = sorted({c for c in value if not _TEXT_RE.match(c)})
        raise SettingsError(f'contains characters that are not allowed: {bad!r}')


def _check_path(value: str) -> None:
    if not _PATH_RE.match(value):
        raise SettingsError('must be a path relative to base_url made of A-Z a-z 0-9 . _ ~ + = , @ - '
                            'and "/" (no leading "/", no blanks or %-escapes)')
    if any(seg in ('.', '..') for seg in value.split('/')):
        raise SettingsError('must not contain "." or ".." segments')


def _check_https(value: str) -> None:
    if not _HTTPS_RE.match(value):
        raise SettingsError('must be an https address without query, blanks or %-escapes')


def _check_args(value: str) -> None:
    if not _ARGS_RE.match(value):
        raise SettingsError('installer arguments may only hold A-Z a-z 0-9 blank . _ : / = , + - (no quotes)')


def _check_email(value: str) -> None:
    if not _EMAIL_RE.match(value):
        raise SettingsError('must be a plain e-mail address')


def _check_token(value: str) -> None:
    if not _TOKEN_RE.match(value):
        raise SettingsError('may only hold A-Z a-z 0-9 _ -')


def _check_scheme(value: str) -> None:
    if value not in ('dark', 'light'):
        raise SettingsError('must be "dark" or "light"')


def _check_id(value: str) -> None:
    if not re.fullmatch(r'[1-9][0-9]{0,9}', value):
        raise SettingsError('must be a positive whole number')


# key -> (check, may be empty). Order here is the order of the written files.
COMPANY_KEYS: dict[str, tuple] = {
    'oem_manufacturer': (_check_text, False),
    'oem_support_url': (_check_https, True),
    'oem_support_phone': (_check_text, True),
    'oem_support_hours': (_check_text, True),
    'oem_logo_path': (_check_path, True),
    'wallpaper_path': (_check_path, True),
    'color_scheme': (_check_scheme, False),
    'velmorhelp_installer_path': (_check_path, True),
    'velmorhelp_installer_args': (_check_args, True),
    'velmorhelp_norvale_installer_path': (_check_path, True),
    'velmorhelp_norvale_installer_args': (_check_args, True),
    'endian_installer_path': (_check_path, True),
    'endian_installer_args': (_check_args, True),
    'parallels_installer_path': (_check_path, True),
    'parallels_installer_args': (_check_args, True),
    'terra_installer_path': (_check_path, True),
    'terra_installer_args': (_check_args, True),
    'smartfarmer_installer_path': (_check_path, True),
    'smartfarmer_installer_args': (_check_args, True),
    'm365_config_path': (_check_path, True),
    'adwcleaner_path': (_check_path, True),
    'atera_agent_download_url': (_check_https, True),
    'atera_integrator_login': (_check_email, True),
    'atera_account_id': (_check_token, True),
    'hudu_computer_asset_layout_id': (_check_id, True),
}


def _merge(base: dict, over: dict) -> dict:
    out = dict(base)
    for key, value in over.items():
        if isinstance(value, dict) and isinstance(out.get(key), dict):
            out[key] = _merge(out[key], value)
        else:
            out[key] = value
    return out


def _as_text(name: str, value) -> str:
    if isinstance(value, bool) or not isinstance(value, (str, int)):
        raise SettingsError(f'{name}: must be a text (or a whole number)')
    text = str(value)
    if len(text) > _MAX_LEN:
        raise SettingsError(f'{name}: longer than {_MAX_LEN} characters')
    return text


def collect_values(settings: dict) -> list[tuple[str, str]]:
    """Returns the (VR_NAME, value) pairs to write, or raises SettingsError."""
    values: list[tuple[str, str]] = []

    base_url = _as_text('base_url', settings.get('base_url', ''))
    try:
        _check_https(base_url)
        if not base_url.endswith('/'):
            raise SettingsError('must end with "/"')
    except SettingsError as exc:
        raise SettingsError(f'base_url: {exc}') from None
    values.append(('VR_BASE_URL', base_url))

    hudu_url = _as_text('hudu_url', settings.get('hudu_url', ''))
    if hudu_url:
        try:
            _check_https(hudu_url)
            if hudu_url.endswith('/'):
                raise SettingsError('must not end with "/"')
        except SettingsError as exc:
            raise SettingsError(f'hudu_url: {exc}') from None
    values.append(('VR_HUDU_URL', hudu_url))

    company = settings.get('company')
    if not isinstance(company, dict):
        raise SettingsError('[company] table is missing')
    unknown = sorted(set(company) - set(COMPANY_KEYS))
    if unknown:
        raise SettingsError(f'[company] has unknown keys: {", ".join(unknown)}')
    for key, (check, may_be_empty) in COMPANY_KEYS.items():
        name = f'company.{key}'
        if key not in company:
            raise SettingsError(f'{name} is missing')
        text = _as_text(name, company[key])
        if not text:
            if not may_be_empty:
                raise SettingsError(f'{name} must not be empty')
        else:
            try:
                check(text)
            except SettingsError as exc:
                raise SettingsError(f'{name}: {exc}') from None
        values.append(('VR_' + key.upper(), text))
    return values


_HEADER = 'Generated by tools/gen_company_file.py from the settings file. Do not edit.'


def render_cmd(values: list[tuple[str, str]]) -> bytes:
    lines = ['@rem ' + _HEADER]
    lines += [f'set "{name}={value}"' for name, value in values]
    lines.append('exit /b 0')
    return ('\r\n'.join(lines) + '\r\n').encode('ascii')


def render_ps1(values: list[tuple[str, str]]) -> bytes:
    lines = ['# ' + _HEADER]
    for name, value in values:
        quoted = value.replace("'", "''")
        lines.append(f"${name} = '{quoted}'")
    return ('\r\n'.join(lines) + '\r\n').encode('ascii')


def load_settings(base: Path, override: Path | None) -> dict:
    def read(path: Path) -> dict:
        try:
            with path.open('rb') as fh:
                return tomllib.load(fh)
        except OSError as exc:
            raise SettingsError(f'cannot read {path}: {exc.strerror}') from None
        except tomllib.TOMLDecodeError as exc:
            raise SettingsError(f'{path}: {exc}') from None

    settings = read(base)
    if override is not None:
        settings = _merge(settings, read(override))
    return settings


def _write_atomic(path: Path, data: bytes) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=path.parent, prefix=path.name + '.', suffix='.tmp')
    try:
        with os.fdopen(fd, 'wb') as fh:
            fh.write(data)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description='Write data/scripts/company.cmd and company.ps1.')
    parser.add_argument('settings', nargs='?', type=Path,
                        help="the company's own settings TOML, merged over the base")
    parser.add_argument('--base', type=Path, default=REPO_ROOT / 'data' / 'settings.toml',
                        help='built-in settings TOML (default: data/settings.toml)')
    parser.add_argument('--out-dir', type=Path, default=REPO_ROOT / 'data' / 'scripts',
                        help='folder for company.cmd and company.ps1 (default: data/scripts)')
    args = parser.parse_args(argv)

    try:
        values = collect_values(load_settings(args.base, args.settings))
    except SettingsError as exc:
        print(f'gen_company_file: {exc}', file=sys.stderr)
        return 2
    _write_atomic(args.out_dir / 'company.cmd', render_cmd(values))
    _write_atomic(args.out_dir / 'company.ps1', render_ps1(values))
    print(f'gen_company_file: wrote {len(values)} values to {args.out_dir}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
