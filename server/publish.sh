#!/usr/bin/env bash
# Publishes a build of VoradoRiva into an update channel of the file server, or makes the
# key pair that signs published builds.
#
#   publish.sh [--beta] [--sign-key KEY.pem] DOCROOT VERSION VoradoRiva.exe
#   publish.sh --new-key DIR
#
# A client can never catch a channel half-done: the executable and its checksum file are
# written under temporary names in the channel folder and renamed into place, and
# version.txt, which makes clients offer the build, comes last.
#
# With --sign-key the checksum file's second line signs the statement
#   "VoradoRiva update\nchannel: C\nversion: V\nsha256: H\n"
# with that Ed25519 key, as "ed25519:" and the Base64 signature. Builds whose settings carry
# the public key (update_public_key) accept only updates signed this way. The private key
# belongs on the publishing machine only, never in a repository or under the web root.
set -euo pipefail
umask 022

die() {
    echo "publish: $*" >&2
    exit 1
}

usage() {
    sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
}

command -v openssl >/dev/null || die "openssl not found (package openssl)"

if [[ ${1:-} == --new-key ]]; then
    (($# == 2)) || { usage; die "--new-key takes a folder"; }
    dir=$2
    key=$dir/update_key.pem
    [[ -e $key ]] && die "$key exists; not replacing a signing key"
    mkdir -p "$dir"
    (umask 077 && openssl genpkey -algorithm ED25519 -out "$key" 2>/dev/null) || die "key generation failed"
    public=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64 -w0)
    echo "publish: private key $key (keep it off the web server and out of any repository)" >&2
    echo "publish: settings line for the company build:" >&2
    echo "update_public_key = \"$public\""
    exit 0
fi

channel=stable sign_key=""
while (($#)) && [[ $1 == --* ]]; do
    case $1 in
        -h | --help) usage; exit 0 ;;
        --beta) channel=beta; shift ;;
        --sign-key)
            (($# >= 2)) || die "--sign-key needs a key file"
            sign_key=$2
            shift 2
            ;;
        *) usage; die "unknown option $1" ;;
    esac
done
(($# == 3)) || { usage; die "expected DOCROOT VERSION EXECUTABLE"; }
docroot=$1 version=$2 exe=$3

[[ -d $docroot ]] || die "no such folder: $docroot"
[[ -f $exe && -s $exe ]] || die "not a non-empty file: $exe"
# The version is compared as text by clients and shown in their footer.
[[ $version =~ ^[0-9A-Za-z][0-9A-Za-z.+-]{0,63}$ ]] || die "not a version text: $version"
if [[ -n $sign_key ]]; then
    [[ -r $sign_key ]] || die "cannot read the signing key $sign_key"
    [[ $(openssl pkey -in "$sign_key" -noout -text 2>/dev/null | head -n 1) == ED25519* ]] ||
        die "$sign_key is not an Ed25519 private key"
fi

folder=$docroot/Portable_Programs/VoradoRiva
[[ $channel == beta ]] && folder=$folder/beta
mkdir -p "$folder"

tmp_exe=$folder/.VoradoRiva.exe.publishing.$$
tmp_sum=$folder/.VoradoRiva.exe.sha256.publishing.$$
tmp_ver=$folder/.version.txt.publishing.$$
statement=""
cleanup() { rm -f -- "$tmp_exe" "$tmp_sum" "$tmp_ver" "$statement"; }
trap cleanup EXIT

cp -- "$exe" "$tmp_exe"
hash=$(sha256sum -- "$tmp_exe" | cut -d' ' -f1)
{
    printf '%s  VoradoRiva.exe\n' "$hash"
    if [[ -n $sign_key ]]; then
        statement=$(mktemp)
        printf 'VoradoRiva update\nchannel: %s\nversion: %s\nsha256: %s\n' "$channel" "$version" "$hash" >"$statement"
        signature=$(openssl pkeyutl -sign -inkey "$sign_key" -rawin -in "$statement" | base64 -w0) ||
            die "signing failed"
        [[ -n $signature ]] || die "signing failed"
        printf 'ed25519:%s\n' "$signature"
    fi
} >"$tmp_sum"
printf '%s\n' "$version" >"$tmp_ver"
chmod 0644 "$tmp_exe" "$tmp_sum" "$tmp_ver"
sync -- "$tmp_exe" "$tmp_sum" "$tmp_ver"

mv -f -- "$tmp_exe" "$folder/VoradoRiva.exe"
mv -f -- "$tmp_sum" "$folder/VoradoRiva.exe.sha256"
mv -f -- "$tmp_ver" "$folder/version.txt"

echo "publish: $channel channel now offers $version ($folder)" >&2
echo "publish: VoradoRiva.exe sha256 $hash, $(stat -c %s "$folder/VoradoRiva.exe") bytes, $([[ -n $sign_key ]] && echo signed || echo unsigned)" >&2
