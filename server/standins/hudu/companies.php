<?php
// Stand-in for the documentation service's GET /api/v1/companies: a fixed company list,
// filtered by id_number (exact) and search (name contains, ignoring case).

declare(strict_types=1);

require dirname(__DIR__) . '/standin_config.php';

if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'GET') {
    standin_reply(405, ['error' => 'Method not allowed'], ['Allow: GET']);
}
$cfg = standin_config('hudu');
$key = $_SERVER['HTTP_X_API_KEY'] ?? '';
if (!is_string($key) || $key === '' || !hash_equals((string)($cfg['api_key'] ?? ''), $key)) {
    standin_reply(401, ['error' => 'Invalid API key']);
}

$companies = json_decode((string)@file_get_contents((string)($cfg['companies_file'] ?? '')), true);
if (!is_array($companies)) {
    error_log('voradoriva stand-in: company list unreadable');
    standin_reply(500, ['error' => 'stand-in misconfigured']);
}

$idNumber = $_GET['id_number'] ?? null;
$search = $_GET['search'] ?? null;
if (($idNumber !== null && !is_string($idNumber))
    || ($search !== null && (!is_string($search) || !preg_match('//u', $search)))) {
    standin_reply(400, ['error' => 'Invalid parameters']);
}
$found = array_values(array_filter($companies, function ($c) use ($idNumber, $search) {
    if ($idNumber !== null && ($c['id_number'] ?? null) !== $idNumber) {
        return false;
    }
    // /u folds case beyond ASCII, so "MÜLLER" finds "Müller"
    if ($search !== null && !preg_match('/' . preg_quote($search, '/') . '/iu', (string)($c['name'] ?? ''))) {
        return false;
    }
    return true;
}));

standin_reply(200, ['companies' => $found]);
