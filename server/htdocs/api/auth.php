<?php
// Hands out the key set: without fields to callers from the allowed networks, otherwise
// only for a valid one-time password of the configured user.

declare(strict_types=1);

require 'voradoriva_auth.php'; // found through the include_path the server config sets

header('Cache-Control: no-store');

function reply(int $status, array $body, array $headers = []): void
{
    http_response_code($status);
    foreach ($headers as $h) {
        header($h);
    }
    header('Content-Type: application/json');
    echo json_encode($body, JSON_UNESCAPED_SLASHES), "\n";
    exit;
}

if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
    reply(405, ['error' => 'method_not_allowed'], ['Allow: POST']);
}

$configPath = $_SERVER['VORADORIVA_AUTH_CONFIG'] ?? '/etc/voradoriva/auth.ini';
[$cfg, $why] = vr_load_config($configPath);
if ($cfg === null) {
    error_log("voradoriva auth: $why");
    reply(500, ['error' => 'server_misconfigured']);
}

$addr = (string)($_SERVER['REMOTE_ADDR'] ?? '');

if (!isset($_POST['user']) && !isset($_POST['code'])) {
    if (vr_address_allowed($addr, $cfg['allow'])) {
        reply(200, $cfg['keys']);
    }
    reply(401, ['error' => 'otp_required']);
}

$user = is_string($_POST['user'] ?? null) ? $_POST['user'] : '';
$code = is_string($_POST['code'] ?? null) ? $_POST['code'] : '';
$now = time();
$bucket = vr_failure_bucket($addr);
// Lab addresses get the keys without a code anyway; their typos never feed the global ceiling.
$lab = vr_address_allowed($addr, $cfg['allow']);

try {
    $outcome = vr_with_state($cfg['state_dir'], function (array $state) use ($cfg, $user, $code, $now, $bucket, $lab) {
        $since = $now - $cfg['failure_window'];
        $recent = fn($times) => array_values(array_filter((array)$times, fn($t) => is_int($t) && $t > $since));
        foreach ($state['failures'] as $b => $times) {
            $kept = $recent($times);
            if ($kept) {
                $state['failures'][$b] = $kept;
            } else {
                unset($state['failures'][$b]);
            }
        }
        // A code matches at most one step either side of now, so older counters can go.
        $oldest = intdiv($now, VR_OTP_STEP) - 1;
        $state['used'] = array_filter($state['used'], fn($c) => is_int($c) && $c >= $oldest);
        $global = ['failures' => $recent($state['global']['failures'] ?? []),
                   'until' => (int)($state['global']['until'] ?? 0)];
        sort($global['failures']);
        $state['global'] = $global;
        // The ceiling holds while the window holds that many failures; the cool-off
        // after it was reached only adds a wait, it never starts a fresh budget.
        $ceiling = $cfg['global_max_failures'];
        $over = $ceiling > 0 ? count($global['failures']) - $ceiling + 1 : 0;
        if (!$lab && ($global['until'] > $now || $over > 0)) {
            // the oldest failures that must leave the window before a code is checked again
            $leaves = $over > 0 ? $global['failures'][$over - 1] + $cfg['failure_window'] : 0;
            return [$state, ['cooling', max($global['until'], $leaves) - $now]];
        }

        $mine = $state['failures'][$bucket] ?? [];
        // while locked out even a right code is refused, so guessing gains nothing
        if ($cfg['max_failures'] > 0 && count($mine) >= $cfg['max_failures']) {
            return [$state, ['locked', min($mine) + $cfg['failure_window'] - $now]];
        }
        $counter = hash_equals($cfg['user'], $user) ? vr_totp_match($cfg['secret'], $code, $now) : null;
        // Technicians share one secret: the same step's code from another address is
        // another technician, not a replay. A replay proves the code was right, so it
        // is refused without counting as a failed guess.
        if ($counter !== null && $cfg['replay_guard'] && isset($state['used'][$bucket])
            && $counter <= $state['used'][$bucket]) {
            return [$state, ['rejected', 'code already used']];
        }
        if ($counter === null) {
            $mine[] = $now;
            $state['failures'][$bucket] = $mine;
            $tripped = false;
            if (!$lab && $cfg['global_max_failures'] > 0) {
                $state['global']['failures'][] = $now;
                if (count($state['global']['failures']) >= $cfg['global_max_failures']) {
                    $state['global']['until'] = $now + $cfg['global_cooloff'];
                    $tripped = true;
                }
            }
            return [$state, ['rejected', 'wrong user or code', $tripped]];
        }
        if ($cfg['replay_guard']) {
            $state['used'][$bucket] = max($counter, (int)($state['used'][$bucket] ?? 0));
        }
        unset($state['failures'][$bucket]);
        return [$state, ['accepted', null]];
    });
} catch (RuntimeException $e) {
    error_log('voradoriva auth: ' . $e->getMessage());
    reply(500, ['error' => 'server_misconfigured']);
}

switch ($outcome[0]) {
    case 'accepted':
        reply(200, $cfg['keys']);
    case 'locked':
        error_log("voradoriva auth: attempt from $addr refused, too many failures");
        reply(429, ['error' => 'too_many_attempts'], ['Retry-After: ' . max(1, $outcome[1])]);
    case 'cooling':
        // logged once, when the ceiling was reached
        reply(429, ['error' => 'too_many_attempts'], ['Retry-After: ' . max(1, $outcome[1])]);
    default:
        error_log("voradoriva auth: code rejected for $addr ({$outcome[1]})");
        if ($outcome[2] ?? false) {
            error_log("voradoriva auth: {$cfg['global_max_failures']} failed codes from outside the lab "
                . "within {$cfg['failure_window']} s; refusing every code for {$cfg['global_cooloff']} s");
        }
        reply(401, ['error' => 'invalid_code']);
}
