<?php
// Stand-in for the public IP echo service: the caller's address as plain text.
header('Content-Type: text/plain; charset=utf-8');
header('Cache-Control: no-store');
echo $_SERVER['REMOTE_ADDR'] ?? '', "\n";
