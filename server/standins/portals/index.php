<?php
// Stand-in for the company's web portals (and the documentation service's web front): every
// path under /portals/<name>/ or /hudu answers with a small page naming the portal and the
// path, so link targets can be checked in a browser.
$path = (string)($_SERVER['REQUEST_URI'] ?? '/');
$parts = explode('/', trim((string)parse_url($path, PHP_URL_PATH), '/'));
$portal = $parts[0] === 'portals' ? ($parts[1] ?? '') : $parts[0];
$h = fn(string $s) => htmlspecialchars($s, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
header('Content-Type: text/html; charset=utf-8');
?>
<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Stand-in portal <?= $h($portal) ?></title></head>
<body>
<h1>Stand-in portal: <?= $h($portal === '' ? '(none)' : $portal) ?></h1>
<p>Requested: <code><?= $h($path) ?></code></p>
<p>This page stands in for a company portal in the local server kit.</p>
</body>
</html>
