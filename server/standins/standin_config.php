<?php
// Configuration of the stand-ins, kept outside the web root; the server config names the file.

declare(strict_types=1);

function standin_reply(int $status, $body, array $headers = []): never
{
    http_response_code($status);
    foreach ($headers as $h) {
        header($h);
    }
    if ($body !== null) {
        header('Content-Type: application/json; charset=utf-8');
        echo json_encode($body, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE), "\n";
    }
    exit;
}

function standin_config(string $section): array
{
    $path = $_SERVER['VORADORIVA_STANDIN_CONFIG'] ?? '';
    $ini = $path !== '' ? @parse_ini_file($path, true, INI_SCANNER_RAW) : false;
    if (!is_array($ini) || !is_array($ini[$section] ?? null)) {
        error_log("voradoriva stand-in: [$section] missing in stand-in configuration");
        standin_reply(500, ['error' => 'stand-in misconfigured']);
    }
    return $ini[$section];
}
