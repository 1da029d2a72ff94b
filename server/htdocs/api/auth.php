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

try {
    $outcome = vr_with_state($cfg['state_dir'], function (array $state) use ($cfg, $user, $code, $now, $bucket) {
        $since = $now - $cfg['failure_window'];
        foreach ($state['failures'] as $b => $times) {
            $kept = array_values(array_filter((array)$times, fn($t) => is_int($t) && $t > $since));
            if ($kept) {
                $state['failures'][$b] = $kept;
            } else {
                unset($state['failures'][$b]);
            }
        }
        $mine = $state['failures'][$bucket] ?? [];
        // while locked out even a right code is refused, so guessing gains nothing
        if ($cfg['max_failures'] > 0 && count($mine) >= $cfg['max_failures']) {
            return [$state, ['locked', min($mine) + $cfg['failure_window'] - $now]];
        }
        $counter = hash_equals($cfg['user'], $user) ? vr_totp_match($cfg['secret'], $code, $now) : null;
        $reason = $counter === null ? 'wrong user or code' : null;
        if ($counter !== null && $cfg['replay_guard'] && is_int($state['last_counter'])
            && $counter <= $state['last_counter']) {
            $reason = 'code already used';
        }
        if ($reason !== null) {
            $mine[] = $now;
            $state['failures'][$bucket] = $mine;
            return [$state, ['rejected', $reason]];
        }
        if ($cfg['replay_guard']) {
            $state['last_counter'] = max($counter, (int)$state['last_counter']);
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
    default:
        error_log("voradoriva auth: code rejected for $addr ({$outcome[1]})");
        reply(401, ['error' => 'invalid_code']);
}
