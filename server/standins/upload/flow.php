<?php
// Stand-in for the upload flow's HTTP trigger: POST {"category", "filename", "contentBase64"}
// stores the decoded bytes as <storage>/<category>/<filename> and answers 202.
// As with the real trigger, the address itself (its sig parameter) is the only credential.

declare(strict_types=1);

require dirname(__DIR__) . '/standin_config.php';

if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
    standin_reply(405, ['error' => 'Method not allowed'], ['Allow: POST']);
}
$cfg = standin_config('upload');
$sig = $_GET['sig'] ?? '';
if (!is_string($sig) || $sig === '' || !hash_equals((string)($cfg['sig'] ?? ''), $sig)) {
    standin_reply(401, ['error' => 'Invalid signature']);
}

function bad_request(string $why): never
{
    standin_reply(400, ['error' => $why]);
}

// One folder or file name as the storage accepts it: no separators, no "." or "..",
// none of the characters that Windows and the cloud storage refuse.
function valid_segment(string $s): bool
{
    return $s !== '' && $s !== '.' && $s !== '..' && strlen($s) <= 255
        && preg_match('//u', $s) && !preg_match('#[\x00-\x1F\x7F/\\\\:*?"<>|]#', $s)
        && rtrim($s, ' .') === $s;
}

$body = json_decode((string)file_get_contents('php://input'), true);
if (!is_array($body) || array_is_list($body)) {
    bad_request('body must be a JSON object');
}
foreach (['category', 'filename', 'contentBase64'] as $member) {
    if (!is_string($body[$member] ?? null)) {
        bad_request("member $member missing or not a string");
    }
}
$segments = explode('/', $body['category']);
foreach ($segments as $segment) {
    if (!valid_segment($segment)) {
        bad_request('category is not a relative folder path');
    }
}
if (!valid_segment($body['filename'])) {
    bad_request('filename is not a plain file name');
}
$content = base64_decode($body['contentBase64'], true);
if ($content === false || base64_encode($content) !== $body['contentBase64']) {
    bad_request('contentBase64 is not padded standard Base64');
}

$storage = rtrim((string)($cfg['storage_dir'] ?? ''), '/');
$folder = $storage . '/' . implode('/', $segments);
if ($storage === '' || (!is_dir($folder) && !@mkdir($folder, 0750, true) && !is_dir($folder))) {
    error_log('voradoriva stand-in: cannot create upload folder');
    standin_reply(500, ['error' => 'storage not writable']);
}
$target = $folder . '/' . $body['filename'];
$tmp = $folder . '/.upload-' . bin2hex(random_bytes(8));
if (@file_put_contents($tmp, $content) !== strlen($content)) {
    @unlink($tmp);
    standin_reply(500, ['error' => 'storage not writable']);
}
// link() refuses an existing name, so a second upload under the same name never replaces the first
$stored = @link($tmp, $target);
@unlink($tmp);
if (!$stored) {
    standin_reply(file_exists($target) ? 409 : 500, ['error' => file_exists($target) ? 'file exists' : 'storage not writable']);
}
standin_reply(202, null);
