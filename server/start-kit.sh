#!/usr/bin/env bash
# Starts a private instance of the company file server kit on 127.0.0.1 and waits until it
# answers. Prints the run directory on stdout (one line); everything else goes to stderr.
# Stop it with stop-kit.sh RUN_DIR.
set -euo pipefail
umask 022

KIT_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
MODULES=/usr/lib/apache2/modules

usage() {
    cat >&2 <<'EOF'
usage: start-kit.sh [options]
  --run-dir DIR        run directory (default: a new one under /tmp); must be empty, new,
                       or the run directory of an earlier, stopped instance
  --port N             port on 127.0.0.1 (default: a free one is chosen)
  --allow CIDR[,CIDR]  networks that get the key set without a code (default 127.0.0.0/8,::1)
  --charset utf8|none  listings labelled UTF-8 (default) or left unlabelled (ISO-8859-1)
  --otp-replay on|off  accept each one-time password only once (default on)
  --max-failures N     failed code attempts per address within the failure window before
                       the endpoint answers 429; 0 turns the limit off (default 10)
  --global-max-failures N
                       failed code attempts from outside the allowed networks, all
                       addresses together, within the failure window before every code
                       gets 429; 0 turns the ceiling off (default 50)
  --global-cooloff S   seconds that every code gets 429 once the ceiling is reached, even
                       when failures leave the window sooner (default 60)
  --failure-window S   seconds over which failures count (default 900)
EOF
}

die() {
    echo "start-kit: $*" >&2
    exit 1
}

run_dir="" port="" allow="127.0.0.0/8,::1" charset=utf8 replay=on max_failures=10 global_max=50 cooloff=60 window=900
while (($#)); do
    [[ $1 == -h || $1 == --help ]] && { usage; exit 0; }
    (($# >= 2)) || { usage; die "missing value for $1"; }
    case $1 in
        --run-dir) run_dir=$2 ;;
        --port) port=$2 ;;
        --allow) allow=$2 ;;
        --charset) charset=$2 ;;
        --otp-replay) replay=$2 ;;
        --max-failures) max_failures=$2 ;;
        --global-max-failures) global_max=$2 ;;
        --global-cooloff) cooloff=$2 ;;
        --failure-window) window=$2 ;;
        *) usage; die "unknown option $1" ;;
    esac
    shift 2
done

[[ $charset == utf8 || $charset == none ]] || die "--charset must be utf8 or none"
[[ $replay == on || $replay == off ]] || die "--otp-replay must be on or off"
[[ $max_failures =~ ^[0-9]{1,6}$ ]] || die "--max-failures must be a whole number"
[[ $global_max =~ ^[0-9]{1,6}$ ]] || die "--global-max-failures must be a whole number"
[[ $cooloff =~ ^[0-9]{1,6}$ ]] && ((cooloff >= 1)) || die "--global-cooloff must be a whole number from 1"
[[ $window =~ ^[0-9]{1,6}$ ]] && ((window >= 1)) || die "--failure-window must be a whole number from 1"
if [[ -n $port ]]; then
    [[ $port =~ ^[0-9]{1,5}$ ]] || die "--port must be 1..65535"
    ((port >= 1 && port <= 65535)) || die "--port must be 1..65535"
fi
# Only address characters, so the value cannot break out of the INI quoting.
[[ $allow =~ ^[0-9A-Fa-f.:/,\ ]*$ ]] || die "--allow takes addresses and CIDR networks only"
bad=$(php -r 'require $argv[1]; echo vr_parse_cidr_list($argv[2])[1] ?? "";' \
    "$KIT_SRC/lib/voradoriva_auth.php" "$allow") || die "php-cli is needed"
[[ -z $bad ]] || die "--allow: not an address or network: $bad"

((EUID == 0)) || die "must run as root: the server starts as root and drops to www-data"
for tool in apache2 php openssl curl runuser; do
    command -v "$tool" >/dev/null || die "$tool not found (packages apache2, php-cli, openssl, curl, util-linux)"
done
for mod in mod_mpm_prefork mod_ssl mod_reqtimeout mod_autoindex libphp8.2; do
    [[ -f $MODULES/$mod.so ]] || die "$MODULES/$mod.so missing (packages apache2, libapache2-mod-php)"
done
[[ -d /usr/share/apache2/icons ]] || die "/usr/share/apache2/icons missing (package apache2-data)"

# --- run directory -----------------------------------------------------------------------
if [[ -z $run_dir ]]; then
    run_dir=$(mktemp -d /tmp/voradoriva-kit.XXXXXX)
    # a failed start leaves nothing behind in /tmp; the reason is printed before
    trap '[[ -f $run_dir/run/httpd.pid ]] || rm -rf -- "$run_dir"' EXIT
else
    run_dir=$(realpath -m -- "$run_dir")
fi
# The path goes unquoted into Apache's Defines, settings.toml and kit.env.
[[ $run_dir =~ ^/[A-Za-z0-9._+/-]+$ ]] || die "run directory may hold only A-Z a-z 0-9 . _ + - /: $run_dir"
mkdir -p "$run_dir"
if [[ -f $run_dir/run/httpd.pid ]] && kill -0 "$(cat "$run_dir/run/httpd.pid")" 2>/dev/null; then
    die "an instance is already running in $run_dir (stop-kit.sh $run_dir)"
fi
if [[ -n $(ls -A "$run_dir") && ! -f $run_dir/.voradoriva-kit ]]; then
    die "$run_dir is neither empty nor an earlier kit run directory"
fi
rm -rf "${run_dir:?}"/{conf,srv,tls,state,storage,logs,run}
touch "$run_dir/.voradoriva-kit"
chmod 0755 "$run_dir"
mkdir -p "$run_dir"/{conf,srv,tls,state,storage,logs,run}
chown root:www-data "$run_dir/conf" && chmod 0750 "$run_dir/conf"
chown www-data:www-data "$run_dir/state" "$run_dir/storage"
chmod 0700 "$run_dir/state" && chmod 0750 "$run_dir/storage"

# mktemp folders are 0700 and a --run-dir may sit below one; name the folder that blocks.
if ! runuser -u www-data -- test -x "$run_dir/srv"; then
    d=""
    IFS=/ read -ra parts <<<"${run_dir#/}"
    for part in "${parts[@]}"; do
        d+=/$part
        runuser -u www-data -- test -x "$d" || die "www-data cannot enter $d; allow it (chmod o+x $d) or pick another --run-dir"
    done
    die "www-data cannot enter $run_dir/srv"
fi

# Served files are copied, so the run is a snapshot that tests may change freely.
cp -R --preserve=timestamps "$KIT_SRC/htdocs" "$KIT_SRC/lib" "$KIT_SRC/standins" "$run_dir/srv/"
cp "$KIT_SRC/standins/hudu/companies.json" "$run_dir/srv/hudu-companies.json"
chmod -R u=rwX,go=rX "$run_dir/srv"
cp "$KIT_SRC/conf/kit.conf" "$KIT_SRC/conf/site.conf" "$KIT_SRC/conf/standins.conf" "$run_dir/conf/"

# --- secrets and certificates, new for every run ---------------------------------------------
hudu_key=$(openssl rand -hex 24)
atera_key=$(openssl rand -hex 24)
upload_sig=$(openssl rand -hex 24)
totp_secret=$(openssl rand 20 | base32)

tls=$run_dir/tls
umask 077 # the private keys must never be readable by others, not even briefly
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
    -subj "/CN=VoradoRiva kit test CA $(basename "$run_dir")" -keyout "$tls/ca.key" -out "$tls/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>"$tls/openssl.err" || die "CA generation failed: $(cat "$tls/openssl.err")"
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$tls/server.key" -out "$tls/server.csr" 2>"$tls/openssl.err" \
    || die "server key generation failed: $(cat "$tls/openssl.err")"
printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    "subjectKeyIdentifier=hash" "authorityKeyIdentifier=keyid" >"$tls/server.ext"
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -set_serial "0x$(openssl rand -hex 12)" \
    -days 30 -extfile "$tls/server.ext" -out "$tls/server.pem" 2>"$tls/openssl.err" \
    || die "server certificate failed: $(cat "$tls/openssl.err")"
# A throw-away key that signs updates published into this run (publish.sh --sign-key).
openssl genpkey -algorithm ED25519 -out "$tls/update_key.pem" 2>"$tls/openssl.err" \
    || die "update signing key failed: $(cat "$tls/openssl.err")"
update_public_key=$(openssl pkey -in "$tls/update_key.pem" -pubout -outform DER | tail -c 32 | base64 -w0)
umask 022
chmod 0644 "$tls/ca.pem" "$tls/server.pem"
rm -f "$tls/server.csr" "$tls/server.ext" "$tls/openssl.err"
ca_file=$tls/ca.pem

# Written 0640 root:www-data: the web server reads them, nobody else does.
write_conf() {
    (umask 077 && cat >"$1")
    chown root:www-data "$1" && chmod 0640 "$1"
}

write_instance_files() {
    local p=$1 base="https://127.0.0.1:$1"
    write_conf "$run_dir/conf/httpd.conf" <<EOF
# Written by start-kit.sh for this run; stop-kit.sh reads it again.
Define KIT_RUN $run_dir
Define KIT_PORT $p
Define VORADORIVA_DOCROOT $run_dir/srv/htdocs
Define VORADORIVA_LIB $run_dir/srv/lib
Define VORADORIVA_AUTH_CONFIG $run_dir/conf/auth.ini
Define VORADORIVA_TLS_CERT $tls/server.pem
Define VORADORIVA_TLS_KEY $tls/server.key
Define VORADORIVA_STANDINS $run_dir/srv/standins
Define VORADORIVA_STANDIN_CONFIG $run_dir/conf/standins.ini
$([[ $charset == none ]] && echo "Define VORADORIVA_LISTING_NO_CHARSET")
Include $run_dir/conf/kit.conf
EOF
    write_conf "$run_dir/conf/auth.ini" <<EOF
; Auth endpoint of the kit instance on port $p (see server/conf/auth.ini.example).
[keys]
HUDU_API_KEY = "$hudu_key"
ATERA_API_KEY = "$atera_key"
POWER_AUTOMATE_UPLOAD_URL = "$base/upload/flow?sig=$upload_sig"

[otp]
user = "jaq_ceuw"
secret = "$totp_secret"
replay_guard = $replay
max_failures = $max_failures
failure_window = $window
global_max_failures = $global_max
global_cooloff = $cooloff

[network]
allow = "$allow"

[state]
dir = "$run_dir/state"
EOF
    write_conf "$run_dir/conf/standins.ini" <<EOF
[hudu]
api_key = "$hudu_key"
companies_file = "$run_dir/srv/hudu-companies.json"

[upload]
sig = "$upload_sig"
storage_dir = "$run_dir/storage"
EOF
}

# --- start; an automatic port that another process took in the meantime is replaced ---------
started=""
for _ in 1 2 3 4 5 6 7 8 9 10; do
    # below Linux's ephemeral range, so outgoing connections do not take it
    p=${port:-$((20000 + RANDOM % 12000))}
    write_instance_files "$p"
    if apache2 -f "$run_dir/conf/httpd.conf" -d "$run_dir" -k start 2>"$run_dir/logs/start.err"; then
        started=$p
        break
    fi
    if [[ -n $port ]] || ! grep -q 'Address already in use' "$run_dir/logs/start.err"; then
        die "apache2 did not start: $(tail -n 20 "$run_dir/logs/start.err")"
    fi
done
[[ -n $started ]] || die "no free port found: $(tail -n 5 "$run_dir/logs/start.err")"
port=$started
base_url="https://127.0.0.1:$port/"

ready=""
for _ in $(seq 1 100); do
    if [[ $(curl -s -o /dev/null -w '%{http_code}' --max-time 2 --cacert "$ca_file" "$base_url") == 200 ]]; then
        ready=1
        break
    fi
    sleep 0.1
done
if [[ -z $ready ]]; then
    echo "start-kit: the server on $base_url did not answer 200; error log:" >&2
    tail -n 30 "$run_dir/logs/error.log" "$run_dir/logs/start.err" >&2 2>/dev/null || true
    "$KIT_SRC/stop-kit.sh" "$run_dir" >&2 || true
    exit 1
fi

# --- files for the app and the tests ----------------------------------------------------------
cat >"$run_dir/settings.toml" <<EOF
# VoradoRiva settings for the server kit on port $port (VORADORIVA_SETTINGS=this file).
base_url = "$base_url"
hudu_url = "https://127.0.0.1:$port/hudu"
public_ip_url = "https://127.0.0.1:$port/ip/"
antivirus_console_url = "https://127.0.0.1:$port/portals/antivirus/Dashboard?T=kit"
extra_ca_file = "$ca_file"

[links]
wiki = "https://127.0.0.1:$port/portals/wiki"
status = "https://127.0.0.1:$port/portals/status"
cloud = "https://127.0.0.1:$port/portals/cloud"
it_tools = "https://127.0.0.1:$port/portals/it-tools"
timebuzzer = "https://127.0.0.1:$port/portals/timebuzzer"
firewall = "https://127.0.0.1:$port/portals/firewall"
haos = "https://127.0.0.1:$port/portals/haos"
EOF
(umask 077 && cat >"$run_dir/kit.env") <<EOF
KIT_RUN_DIR=$run_dir
KIT_PORT=$port
KIT_BASE_URL=$base_url
KIT_HUDU_URL=https://127.0.0.1:$port/hudu
KIT_UPLOAD_URL=https://127.0.0.1:$port/upload/flow?sig=$upload_sig
KIT_CA_FILE=$ca_file
KIT_SETTINGS=$run_dir/settings.toml
KIT_PID_FILE=$run_dir/run/httpd.pid
KIT_DOCROOT=$run_dir/srv/htdocs
KIT_STORAGE_DIR=$run_dir/storage
KIT_ERROR_LOG=$run_dir/logs/error.log
KIT_AUTH_CONFIG=$run_dir/conf/auth.ini
KIT_OTP_USER=jaq_ceuw
KIT_TOTP_SECRET=$totp_secret
KIT_HUDU_API_KEY=$hudu_key
KIT_UPDATE_KEY=$tls/update_key.pem
KIT_UPDATE_PUBLIC_KEY=$update_public_key
EOF

cat >&2 <<EOF
VoradoRiva server kit running at $base_url (run directory $run_dir)
  app settings:      VORADORIVA_SETTINGS=$run_dir/settings.toml
  test variables:    $run_dir/kit.env
  one-time password: php $KIT_SRC/totp.php $run_dir
  stop:              $KIT_SRC/stop-kit.sh $run_dir
EOF
trap - EXIT
echo "$run_dir"
