<?php
// Plays one network or server fault for a request that carries "X-Kit-Fault: <kind>"
// (standins.conf routes every such request here, whatever its path). Kinds that need the
// real answer fetch it from this same server without the header and spoil it on the way.
//
//   stall       headers never come (the client's read time-out ends it)
//   slow        the real answer in eight pieces over about two seconds: slow but steady
//   drip        the real answer at two bytes a second, cut after six seconds; never a
//               gap that a wait for data would end
//   huge-body   the real answer followed by 65 MiB of blanks, without a length
//   huge-length the same with its length declared up front
//   huge-gzip   the same, gzip-compressed to some 65 KB (a declared length that passes
//               every limit; only the decoded size is over)
//   500 401 403 404   that status with a small HTML page
//   json-type   the real answer's JSON with the outer type swapped (object <-> list)
//   truncated   the real status and headers, then half the body and a closed connection
//   captive     200 with the HTML login page of a hotel Wi-Fi
//   loop        a redirect to itself, for ever
//   other-host  a redirect to the same path on "localhost"; that host records the request
//               headers it receives (storage/fault-landing.json) and answers normally

declare(strict_types=1);

require __DIR__ . '/../standin_config.php';

function fault_real_answer(): array
{
    $port = (int)$_SERVER['SERVER_PORT'];
    $headers = [];
    foreach (getallheaders() as $name => $value) {
        $lower = strtolower($name);
        if (!in_array($lower, ['x-kit-fault', 'host', 'content-length', 'connection', 'accept-encoding'], true)) {
            $headers[] = "$name: $value";
        }
    }
    $context = stream_context_create([
        'http' => [
            'method' => $_SERVER['REQUEST_METHOD'],
            'header' => $headers,
            'content' => file_get_contents('php://input'),
            'ignore_errors' => true,
            'follow_location' => 0,
            'timeout' => 20,
        ],
        // loopback to this very server, whose CA the script does not know
        'ssl' => ['verify_peer' => false, 'verify_peer_name' => false],
    ]);
    $body = @file_get_contents("https://127.0.0.1:$port" . $_SERVER['REQUEST_URI'], false, $context);
    $status = 502;
    $type = 'text/plain';
    foreach ($http_response_header ?? [] as $line) {
        if (preg_match('#^HTTP/\S+ (\d{3})#', $line, $m)) {
            $status = (int)$m[1];
        } elseif (stripos($line, 'Content-Type:') === 0) {
            $type = trim(substr($line, 13));
        }
    }
    return [$status, $type, $body === false ? '' : $body];
}

function fault_page(int $status, string $title): never
{
    http_response_code($status);
    header('Content-Type: text/html; charset=utf-8');
    echo "<!DOCTYPE html>\n<html><head><title>$title</title></head><body><h1>$title</h1></body></html>\n";
    exit;
}

$kind = $_SERVER['HTTP_X_KIT_FAULT'] ?? '';
$self = 'https://' . $_SERVER['HTTP_HOST'] . $_SERVER['REQUEST_URI'];

switch ($kind) {
    case 'stall':
        sleep(10);   // longer than a read limit, also after an upload's burst of bytes
        exit;

    case '500':
        fault_page(500, 'Internal Server Error');
    case '401':
        fault_page(401, 'Unauthorized');
    case '403':
        fault_page(403, 'Forbidden');
    case '404':
        fault_page(404, 'Not Found');

    case 'captive':
        fault_page(200, 'Hotel Wi-Fi - please accept the terms to continue');

    case 'loop':
        header('Location: ' . $self, true, 302);
        exit;

    case 'other-host':
        $host = strtolower(explode(':', $_SERVER['HTTP_HOST'])[0]);
        if ($host !== 'localhost') {
            header("Location: https://localhost:{$_SERVER['SERVER_PORT']}{$_SERVER['REQUEST_URI']}", true, 302);
            exit;
        }
        $storage = rtrim(standin_config('upload')['storage_dir'] ?? '', '/');
        file_put_contents("$storage/fault-landing.json", json_encode(getallheaders(), JSON_UNESCAPED_SLASHES) . "\n");
        [$status, $type, $body] = fault_real_answer();
        http_response_code($status);
        header("Content-Type: $type");
        echo $body;
        exit;

    case 'slow':
    case 'drip':
    case 'huge-body':
    case 'huge-length':
    case 'huge-gzip':
    case 'json-type':
    case 'truncated':
        [$status, $type, $body] = fault_real_answer();
        http_response_code($status);
        if ($kind === 'json-type') {
            $doc = json_decode($body, true);
            $doc = is_array($doc) && !array_is_list($doc) ? array_values($doc) : ['items' => $doc];
            header('Content-Type: application/json; charset=utf-8');
            echo json_encode($doc, JSON_UNESCAPED_SLASHES);
            exit;
        }
        header("Content-Type: $type");
        if ($kind === 'truncated') {
            header('Connection: close'); // no keep-alive wait before the cut shows
            header('Content-Length: ' . strlen($body));
            echo substr($body, 0, intdiv(strlen($body), 2));
            flush();
            exit;
        }
        while (ob_get_level() > 0) {
            ob_end_flush();   // PHP's own output buffer would hold the pieces back
        }
        $padding = 65 * 1024 * 1024;
        if ($kind === 'huge-gzip') {
            $zip = deflate_init(ZLIB_ENCODING_GZIP, ['level' => 9]);
            $packed = deflate_add($zip, $body, ZLIB_NO_FLUSH);
            $blanks = str_repeat(' ', 1024 * 1024);
            for ($sent = 0; $sent < $padding; $sent += strlen($blanks)) {
                $packed .= deflate_add($zip, $blanks, ZLIB_NO_FLUSH);
            }
            $packed .= deflate_add($zip, '', ZLIB_FINISH);
            header('Content-Encoding: gzip');
            header('Content-Length: ' . strlen($packed));
            echo $packed;
            exit;
        }
        if ($kind === 'huge-body' || $kind === 'huge-length') {
            // Blanks after the answer: every parser of the app would still read it,
            // so only a limit on the body's size tells the two apart.
            if ($kind === 'huge-length') {
                header('Content-Length: ' . (strlen($body) + $padding));
            }
            echo $body;
            $blanks = str_repeat(' ', 1024 * 1024);
            for ($sent = 0; $sent < $padding && !connection_aborted(); $sent += strlen($blanks)) {
                echo $blanks;
                flush();
            }
            exit;
        }
        header('Content-Length: ' . strlen($body));
        [$piece, $pause, $until] = $kind === 'drip'
            ? [2, 1000000, microtime(true) + 6]
            : [max(1, (int)ceil(strlen($body) / 8)), 250000, INF];
        foreach ($body === '' ? [] : str_split($body, $piece) as $part) {
            echo $part;
            flush();
            if (microtime(true) >= $until) {
                exit;   // the connection closes with the answer unfinished
            }
            usleep($pause);
        }
        exit;

    default:
        fault_page(400, 'Unknown fault');
}
