<?php
// Shared by api/auth.php (web) and totp.php (command line). Defines functions only.

declare(strict_types=1);

const VR_OTP_STEP = 30;
const VR_OTP_DIGITS = 6;
const VR_KEY_NAMES = ['HUDU_API_KEY', 'ATERA_API_KEY', 'POWER_AUTOMATE_UPLOAD_URL'];

// Reads and checks the endpoint's configuration. Returns [config, null] or [null, reason];
// the reason never contains a configured value.
function vr_load_config(string $path): array
{
    if (!is_file($path) || !is_readable($path)) {
        return [null, "configuration file not readable: $path"];
    }
    $ini = @parse_ini_file($path, true, INI_SCANNER_RAW);
    if (!is_array($ini)) {
        return [null, "configuration file is not valid INI: $path"];
    }
    $keys = $ini['keys'] ?? [];
    foreach (VR_KEY_NAMES as $name) {
        if (!isset($keys[$name]) || !is_string($keys[$name])) {
            return [null, "[keys] $name missing"];
        }
    }
    $otp = $ini['otp'] ?? [];
    $secret = vr_base32_decode((string)($otp['secret'] ?? ''));
    if ($secret === null || strlen($secret) < 10) {
        return [null, '[otp] secret missing or not base32 of at least 80 bits'];
    }
    $user = (string)($otp['user'] ?? '');
    if ($user === '') {
        return [null, '[otp] user missing'];
    }
    $replay = vr_ini_bool($otp['replay_guard'] ?? 'on');
    $maxFailures = filter_var($otp['max_failures'] ?? '10', FILTER_VALIDATE_INT, ['options' => ['min_range' => 0]]);
    $window = filter_var($otp['failure_window'] ?? '900', FILTER_VALIDATE_INT, ['options' => ['min_range' => 1]]);
    $globalMax = filter_var($otp['global_max_failures'] ?? '50', FILTER_VALIDATE_INT, ['options' => ['min_range' => 0]]);
    $coolOff = filter_var($otp['global_cooloff'] ?? '60', FILTER_VALIDATE_INT, ['options' => ['min_range' => 1]]);
    if ($replay === null || $maxFailures === false || $window === false || $globalMax === false || $coolOff === false) {
        return [null, '[otp] replay_guard, max_failures, failure_window, global_max_failures or global_cooloff invalid'];
    }
    [$allow, $bad] = vr_parse_cidr_list((string)($ini['network']['allow'] ?? ''));
    if ($bad !== null) {
        return [null, "[network] allow: not a network: $bad"];
    }
    $stateDir = (string)($ini['state']['dir'] ?? '');
    if ($stateDir === '' || $stateDir[0] !== '/') {
        return [null, '[state] dir must be an absolute path'];
    }
    return [[
        'keys' => array_map(fn($n) => (string)$keys[$n], array_combine(VR_KEY_NAMES, VR_KEY_NAMES)),
        'user' => $user,
        'secret' => $secret,
        'replay_guard' => $replay,
        'max_failures' => $maxFailures,
        'failure_window' => $window,
        'global_max_failures' => $globalMax,
        'global_cooloff' => $coolOff,
        'allow' => $allow,
        'state_dir' => rtrim($stateDir, '/'),
    ], null];
}

function vr_ini_bool(string $v): ?bool
{
    $v = strtolower(trim($v));
    if (in_array($v, ['1', 'on', 'yes', 'true'], true)) {
        return true;
    }
    if (in_array($v, ['0', 'off', 'no', 'false', ''], true)) {
        return false;
    }
    return null;
}

// RFC 4648 base32; case, blanks and padding are forgiven because secrets get typed in by hand.
function vr_base32_decode(string $text): ?string
{
    $text = strtoupper(preg_replace('/[\s=]+/', '', $text));
    if ($text === '' || !preg_match('/^[A-Z2-7]+$/', $text)) {
        return null;
    }
    $alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
    $bits = 0;
    $value = 0;
    $out = '';
    foreach (str_split($text) as $ch) {
        $value = ($value << 5) | strpos($alphabet, $ch);
        $bits += 5;
        if ($bits >= 8) {
            $bits -= 8;
            $out .= chr(($value >> $bits) & 0xFF);
        }
    }
    return $out;
}

// RFC 6238 with HMAC-SHA-1, 30-second steps and six digits.
function vr_totp(string $key, int $counter): string
{
    $hash = hash_hmac('sha1', pack('J', $counter), $key, true);
    $offset = ord($hash[19]) & 0x0F;
    $bin = ((ord($hash[$offset]) & 0x7F) << 24) | (ord($hash[$offset + 1]) << 16)
        | (ord($hash[$offset + 2]) << 8) | ord($hash[$offset + 3]);
    return str_pad((string)($bin % (10 ** VR_OTP_DIGITS)), VR_OTP_DIGITS, '0', STR_PAD_LEFT);
}

// The counter whose code matches, allowing one step of clock drift either way, or null.
function vr_totp_match(string $key, string $code, int $now): ?int
{
    if (!preg_match('/^[0-9]{6}$/D', $code)) {
        return null;
    }
    $current = intdiv($now, VR_OTP_STEP);
    $found = null;
    // every candidate is compared so the time taken does not tell which step matched
    foreach ([$current - 1, $current, $current + 1] as $counter) {
        if (hash_equals(vr_totp($key, $counter), $code) && $found === null) {
            $found = $counter;
        }
    }
    return $found;
}

// "10.0.0.0/8, 2001:db8::/32, ::1" -> [[[packed network, prefix], ...], first bad entry or null]
function vr_parse_cidr_list(string $text): array
{
    $nets = [];
    foreach (preg_split('/[\s,]+/', trim($text), -1, PREG_SPLIT_NO_EMPTY) as $entry) {
        $parts = explode('/', $entry, 2);
        $packed = @inet_pton($parts[0]);
        if ($packed === false) {
            return [[], $entry];
        }
        $max = strlen($packed) * 8;
        $prefix = $max;
        if (count($parts) === 2) {
            if (!preg_match('/^[0-9]{1,3}$/D', $parts[1]) || (int)$parts[1] > $max) {
                return [[], $entry];
            }
            $prefix = (int)$parts[1];
        }
        $nets[] = [$packed, $prefix];
    }
    return [$nets, null];
}

// Packed address; an IPv4-mapped IPv6 address counts as the IPv4 address it carries.
function vr_pack_address(string $addr): ?string
{
    $packed = @inet_pton($addr);
    if ($packed === false) {
        return null;
    }
    if (strlen($packed) === 16 && strncmp($packed, str_repeat("\0", 10) . "\xFF\xFF", 12) === 0) {
        return substr($packed, 12);
    }
    return $packed;
}

function vr_prefix_equal(string $a, string $b, int $prefix): bool
{
    $bytes = intdiv($prefix, 8);
    if (strncmp($a, $b, $bytes) !== 0) {
        return false;
    }
    $rest = $prefix % 8;
    if ($rest === 0) {
        return true;
    }
    $mask = (0xFF << (8 - $rest)) & 0xFF;
    return (ord($a[$bytes]) & $mask) === (ord($b[$bytes]) & $mask);
}

function vr_address_allowed(string $addr, array $nets): bool
{
    $packed = vr_pack_address($addr);
    if ($packed === null) {
        return false;
    }
    foreach ($nets as [$net, $prefix]) {
        if (strlen($net) === strlen($packed) && vr_prefix_equal($net, $packed, $prefix)) {
            return true;
        }
    }
    return false;
}

// Failed attempts are counted per IPv4 address and per IPv6 /64, since one IPv6 host
// usually owns a whole /64 and could otherwise rotate addresses freely.
function vr_failure_bucket(string $addr): string
{
    $packed = vr_pack_address($addr);
    if ($packed === null) {
        return 'invalid';
    }
    if (strlen($packed) === 16) {
        return inet_ntop(substr($packed, 0, 8) . str_repeat("\0", 8)) . '/64';
    }
    return inet_ntop($packed);
}

// Runs $change(state) -> [new state, result] under an exclusive lock; prefork serves requests
// from several processes, so the read-modify-write must not interleave.
function vr_with_state(string $dir, callable $change)
{
    $lock = @fopen("$dir/auth.lock", 'c');
    if ($lock === false || !flock($lock, LOCK_EX)) {
        throw new RuntimeException("state directory not writable: $dir");
    }
    try {
        $raw = @file_get_contents("$dir/auth-state.json");
        $state = is_string($raw) ? json_decode($raw, true) : null;
        if (!is_array($state)) {
            $state = [];
        }
        // Older state files held one counter for everybody; per-bucket counters replace it.
        $state = [
            'used' => is_array($state['used'] ?? null) ? $state['used'] : [],
            'failures' => is_array($state['failures'] ?? null) ? $state['failures'] : [],
            'global' => is_array($state['global'] ?? null) ? $state['global'] : [],
        ];
        [$state, $result] = $change($state);
        $tmp = "$dir/auth-state.json." . getmypid();
        if (@file_put_contents($tmp, json_encode($state)) === false || !@rename($tmp, "$dir/auth-state.json")) {
            @unlink($tmp);
            throw new RuntimeException("state file not writable in $dir");
        }
        return $result;
    } finally {
        flock($lock, LOCK_UN);
        fclose($lock);
    }
}
