<?php
// Prints the one-time password of an auth endpoint's secret.
//   php totp.php [--at UNIXTIME] [--offset STEPS] RUN_DIR|AUTH_INI
//   KIT_TOTP_SECRET=BASE32 php totp.php [--at UNIXTIME] [--offset STEPS]
// The secret never goes on the command line, where other users could read it.

declare(strict_types=1);

require __DIR__ . '/lib/voradoriva_auth.php';

function fail(string $message): never
{
    fwrite(STDERR, "totp.php: $message\n");
    exit(2);
}

$args = array_slice($argv, 1);
$opts = ['--at' => time(), '--offset' => 0];
while (isset($args[0]) && array_key_exists($args[0], $opts)) {
    $value = filter_var($args[1] ?? '', FILTER_VALIDATE_INT);
    if ($value === false) {
        fail("{$args[0]} needs a whole number");
    }
    $opts[$args[0]] = $value;
    $args = array_slice($args, 2);
}
if (count($args) > 1) {
    fail('usage: php totp.php [--at UNIXTIME] [--offset STEPS] [RUN_DIR|AUTH_INI]');
}

if ($args) {
    $path = is_dir($args[0]) ? rtrim($args[0], '/') . '/conf/auth.ini' : $args[0];
    [$cfg, $why] = vr_load_config($path);
    if ($cfg === null) {
        fail($why);
    }
    $secret = $cfg['secret'];
} else {
    $secret = vr_base32_decode((string)getenv('KIT_TOTP_SECRET'));
    if ($secret === null || strlen($secret) < 10) {
        fail('give a run directory or auth.ini, or set KIT_TOTP_SECRET');
    }
}

echo vr_totp($secret, intdiv($opts['--at'], VR_OTP_STEP) + $opts['--offset']), "\n";
