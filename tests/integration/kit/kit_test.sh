#!/usr/bin/env bash
# Starts two instances of the server kit side by side and checks what the app relies on:
# listing rows, update files, the auth exchange and its guards, and the two stand-ins.
# Needs root (the kit drops to www-data), apache2, libapache2-mod-php, php-cli, openssl, curl.
set -uo pipefail

server=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../server" && pwd)
passed=0 failed=0

expect() { # expect WHAT EXPECTED ACTUAL
    if [[ $2 == "$3" ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3" >&2
    fi
}

finish() {
    echo "$passed passed, $failed failed"
    ((failed == 0))
    exit
}

kit_var() { sed -n "s/^$2=//p" "$1/kit.env"; }

A="" B=""
cleanup() {
    for dir in $A $B; do
        "$server/stop-kit.sh" "$dir" 2>/dev/null
        rm -rf -- "$dir"
    done
}
trap cleanup EXIT

# A: the lab network is loopback, and lab failures never feed the global ceiling of 1.
A=$("$server/start-kit.sh" --max-failures 2 --global-max-failures 1) ||
    { failed=1; echo "FAIL: start-kit.sh (default)" >&2; finish; }
B=$("$server/start-kit.sh" --allow 203.0.113.0/24,2001:db8::/32 --charset none --otp-replay off --max-failures 2 \
    --global-max-failures 3 --global-cooloff 8 --failure-window 14) ||
    { failed=1; echo "FAIL: start-kit.sh (options)" >&2; finish; }

ca=$(kit_var "$A" KIT_CA_FILE)
b_ca=$(kit_var "$B" KIT_CA_FILE)
a_url=$(kit_var "$A" KIT_BASE_URL)
b_url=$(kit_var "$B" KIT_BASE_URL)
hudu="$(kit_var "$A" KIT_HUDU_URL)/api/v1/companies"
hudu_key=$(kit_var "$A" KIT_HUDU_API_KEY)
upload=$(kit_var "$A" KIT_UPLOAD_URL)

fetch() { curl -s --cacert "$1" "${@:2}"; }
code_of() { fetch "$1" -o /dev/null -w '%{http_code}' "${@:2}"; }
ctype() { fetch "$1" -o /dev/null -w '%{content_type}' "${@:2}"; }
totp() { php "$server/totp.php" "$@"; }
post_code() { # post_code CA URL USER CODE [FROM] -> status; FROM: a loopback source address
    code_of "$1" ${5:+--interface "$5"} --data-urlencode "user=$3" --data-urlencode "code=$4" "$2api/auth.php"
}
# php reads JSON from stdin and prints what the expression makes of it as $j
json() { php -r '$j = json_decode(stream_get_contents(STDIN), true); echo '"$1"';'; }

# --- listings ------------------------------------------------------------------------------
expect "listing charset, default" "text/html;charset=UTF-8" "$(ctype "$ca" "$a_url")"
expect "listing charset, --charset none" "text/html;charset=ISO-8859-1" "$(ctype "$b_ca" "$b_url")"

# The app's row pattern: any entry row it cannot match is an entry it never shows.
row_re='^<tr><td valign="top"><img src="/icons/[^"]+" alt="\[[^]]*\]"></td><td><a href="[^"]+">[^<]+</a></td><td[^>]*>[^<]*</td><td[^>]*>[^<]*</td>'
for folder in "" Documents/ "Drivers/Printer%20&%20Scanner/" Tools/ Portable_Programs/VoradoRiva/; do
    page=$(fetch "$ca" "$a_url$folder")
    rows=$(grep -c '^<tr><td' <<<"$page")
    expect "every row of /$folder in the table form with an icon" "$rows" "$(grep -cE "$row_re" <<<"$page")"
done
root=$(fetch "$ca" "$a_url")
expect "folder row" 1 "$(grep -cF '<tr><td valign="top"><img src="/icons/folder.gif" alt="[DIR]"></td><td><a href="Tools/">Tools/</a></td><td align="right">' <<<"$root")"
docs=$(fetch "$ca" "${a_url}Documents/")
expect "dot files and UTF-8 names listed" "2" "$(grep -cE '>\.notes\.txt<|>Übergabeprotokoll\.txt<' <<<"$docs")"
expect "ampersand escaped in link text" 1 "$(grep -cF '>Printer &amp; Scanner/</a>' <<<"$(fetch "$ca" "${a_url}Drivers/")")"

for channel in Portable_Programs/VoradoRiva/ Portable_Programs/VoradoRiva/beta/; do
    expect "$channel version.txt type" "text/plain; charset=utf-8" "$(ctype "$ca" "$a_url${channel}version.txt")"
    expect "$channel checksum type" "text/plain; charset=utf-8" "$(ctype "$ca" "$a_url${channel}VoradoRiva.exe.sha256")"
    published=$(fetch "$ca" "$a_url${channel}VoradoRiva.exe.sha256" | awk '{print $1}')
    expect "$channel checksum matches the build" "$published" "$(fetch "$ca" "$a_url${channel}VoradoRiva.exe" | sha256sum | awk '{print $1}')"
done

# --- auth endpoint ---------------------------------------------------------------------------
keys=$(fetch "$ca" -X POST "${a_url}api/auth.php")
expect "key set for an allowed network" "string string $upload" \
    "$(json 'gettype($j["HUDU_API_KEY"]), " ", gettype($j["ATERA_API_KEY"]), " ", $j["POWER_AUTOMATE_UPLOAD_URL"]' <<<"$keys")"
expect "GET refused" 405 "$(code_of "$ca" "${a_url}api/auth.php")"
expect "no key set outside the allowed networks" 401 "$(code_of "$b_ca" -X POST "${b_url}api/auth.php")"

# RFC 6238 test vectors (SHA-1 seed "12345678901234567890"), so server and CLI cannot agree on a wrong code
for vector in 59:287082 1111111109:081804 1234567890:005924 20000000000:353130; do
    expect "TOTP at ${vector%%:*}" "${vector#*:}" \
        "$(KIT_TOTP_SECRET=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ totp --at "${vector%%:*}")"
done

# Codes one step old must still be inside the window when they arrive.
(($(date +%s) % 30 < 27)) || sleep 4
code=$(totp "$A")
next=$(totp --offset 1 "$A")
expect "valid code" 200 "$(post_code "$ca" "$a_url" jaq_ceuw "$code")"
# Two replays with a limit of two failures: a replay is no failed guess, so no lockout.
expect "replayed code, twice" "401 401" \
    "$(post_code "$ca" "$a_url" jaq_ceuw "$code") $(post_code "$ca" "$a_url" jaq_ceuw "$code")"
expect "same code, another technician's address" 200 "$(post_code "$ca" "$a_url" jaq_ceuw "$code" 127.0.0.2)"
expect "valid code, wrong user" 401 "$(post_code "$ca" "$a_url" someone "$next")"
expect "next step's code, right user" 200 "$(post_code "$ca" "$a_url" jaq_ceuw "$next")"
expect "wrong code" 401 "$(post_code "$ca" "$a_url" jaq_ceuw "$(printf '%06d' $(((10#$code + 1) % 1000000)))")"
expect "lab failures leave the global ceiling alone" 200 "$(post_code "$ca" "$a_url" jaq_ceuw "$next" 127.0.0.3)"

code=$(totp "$B")
results=""
for try in "$code" "$code" "$(totp --offset -1 "$B")" "$(totp --offset -2 "$B")" 000000 "$code"; do
    results+="$(post_code "$b_ca" "$b_url" jaq_ceuw "$try") "
done
expect "replay guard off, one step of drift, lockout after 2 failures" "200 200 200 401 401 429 " "$results"
# Two failures so far from outside the lab; a third from any address reaches the ceiling.
# The cool-off (8 s) ends long before the failures leave the window (14 s): the ceiling
# holds until the oldest one has left, so guessing never gets a fresh budget.
b_log=$(kit_var "$B" KIT_ERROR_LOG)
first_failure=$(date +%s)
results="$(post_code "$b_ca" "$b_url" jaq_ceuw 000000 127.0.0.2) "
results+="$(post_code "$b_ca" "$b_url" jaq_ceuw "$(totp "$B")" 127.0.0.3) "
results+="$(post_code "$b_ca" "$b_url" jaq_ceuw "$(totp "$B")" 127.0.0.4) "
sleep 9
results+="$(post_code "$b_ca" "$b_url" jaq_ceuw 000000 127.0.0.5) "
results+="$(post_code "$b_ca" "$b_url" jaq_ceuw "$(totp "$B")" 127.0.0.4) "
# the failures of 127.0.0.1 came before $first_failure: once past it, one has left
sleep $((first_failure + 15 - $(date +%s)))
results+="$(post_code "$b_ca" "$b_url" jaq_ceuw "$(totp "$B")" 127.0.0.4)"
expect "global ceiling: reached | after the cool-off, wrong and right code | once a failure left the window" \
    "401 429 429 429 429 200" "$results"
expect "global ceiling: one log line" 1 "$(grep -c 'failed codes from outside the lab' "$b_log")"

# --- Hudu stand-in ---------------------------------------------------------------------------
expect "Hudu without key" 401 "$(code_of "$ca" "$hudu")"
expect "Hudu with a wrong key" 401 "$(code_of "$ca" -H "x-api-key: wrong" "$hudu")"
while IFS='|' read -r query want; do
    read -ra params <<<"$query"
    got=$(fetch "$ca" -G -H "x-api-key: $hudu_key" -H "accept: application/json" "${params[@]}" "$hudu" |
        json 'implode(";", array_map(fn($c) => $c["id"] . ":" . $c["name"] . ":" . $c["id_number"], $j["companies"]))')
    expect "Hudu $query" "$want" "$got"
done <<'EOF'
--data-urlencode id_number=00042|1:Bäckerei Müller GmbH:00042
--data-urlencode id_number=00318|4:Alpenblick Hotel:00318;5:Alpenblick Hotel Filiale Nord:00318
--data-urlencode id_number=99999|
--data-urlencode search=MÜLLER|1:Bäckerei Müller GmbH:00042;6:Müller Logistik AG:00420
--data-urlencode search=nord --data-urlencode id_number=00318|5:Alpenblick Hotel Filiale Nord:00318
EOF

# --- upload stand-in ---------------------------------------------------------------------------
body() { printf '{"category":"%s","filename":"%s","contentBase64":"%s"}' "$@"; }
content=$(printf 'line 1\r\n\xff\xfe\x00end' | base64 -w0)
stored=$(kit_var "$A" KIT_STORAGE_DIR)/DeploymentLogs/2026-03/2026-03-01T00_05_00_PC-7.log
ok_body=$(body DeploymentLogs/2026-03 2026-03-01T00_05_00_PC-7.log "$content")
expect "upload accepted" 202 "$(code_of "$ca" -H 'Content-Type: application/json' -d "$ok_body" "$upload")"
expect "upload stored byte for byte" "$content" "$(base64 -w0 "$stored" 2>/dev/null)"
expect "same name again keeps the first" "409 $content" \
    "$(code_of "$ca" -d "$(body DeploymentLogs/2026-03 2026-03-01T00_05_00_PC-7.log QQ==)" "$upload") $(base64 -w0 "$stored")"
expect "upload without the address's signature" 401 "$(code_of "$ca" -d "$ok_body" "${upload%%\?*}")"
while IFS= read -r bad; do
    expect "upload refused: $bad" 400 "$(code_of "$ca" -H 'Content-Type: application/json' -d "$bad" "$upload")"
done <<EOF
$(body ../../etc x.log QQ==)
$(body /tmp x.log QQ==)
$(body CameraTests a/b.jpg QQ==)
$(body CameraTests x.jpg 'not base64!')
{"category":"CameraTests","filename":"x.jpg"}
["CameraTests","x.jpg","QQ=="]
not json
EOF
expect "refused uploads store nothing" "$stored" "$(find "$(kit_var "$A" KIT_STORAGE_DIR)" -type f)"

# --- the other local services of settings.toml -------------------------------------------------------
expect "public IP echo" 127.0.0.1 "$(fetch "$ca" "$(sed -n 's/^public_ip_url = "\(.*\)"/\1/p' "$A/settings.toml")")"
portal_codes=$(sed -n 's/^[a-z_]* = "\(https:[^"]*\)"/\1/p' "$A/settings.toml" |
    while read -r url; do code_of "$ca" "$url"; echo; done | sort -u | tr '\n' ' ')
expect "every address in settings.toml answers" "200 " "$portal_codes"

# --- unfinished requests ---------------------------------------------------------------------------
# More connections than workers, each stopping three bytes into its TLS handshake (with
# nothing sent at all, the kernel would not even hand them to Apache): each holds a worker
# until the handshake limit ends it, then the waiting request gets its turn (about 5 s;
# without the limit it waits for Apache's Timeout, longer than --max-time).
idle=()
for _ in $(seq 30); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$(kit_var "$A" KIT_PORT)" && printf '\x16\x03\x01' >&"$fd" && idle+=("$fd")
done
expect "auth endpoint answers past 30 unfinished connections" "30 200" \
    "${#idle[@]} $(code_of "$ca" --max-time 20 -X POST "${a_url}api/auth.php")"
for fd in "${idle[@]}"; do exec {fd}>&-; done

# --- stopping one instance leaves the other running ---------------------------------------------
a_pid=$(cat "$(kit_var "$A" KIT_PID_FILE)")
"$server/stop-kit.sh" "$A"
expect "stopped instance gone" "gone 000" "$(kill -0 "$a_pid" 2>/dev/null || echo gone) $(code_of "$ca" "$a_url")"
expect "other instance still serving" 200 "$(code_of "$b_ca" "$b_url")"
b_pid=$(cat "$(kit_var "$B" KIT_PID_FILE)")
"$server/stop-kit.sh" "$B"
expect "second instance gone" gone "$(kill -0 "$b_pid" 2>/dev/null || echo gone)"

finish
