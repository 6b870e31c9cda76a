#!/usr/bin/env bash
# Packs a Linux build of Verbolt into a self-update package, signs it with minisign and writes
# (or extends) the update manifest that the vendor's update service answers.
#
#   tools/release-package.sh --version 1.0.7 --executable build/release/host/verbolt \
#     --secret-key ~/keys/verbolt-update.key --base-url https://verbolt.app/downloads \
#     [--notes "text" | --notes-file FILE] [--arch x86_64|aarch64] [--out dist] \
#     [--public-key FILE] [--pub-date 2024-05-01T12:00:00Z]
#   tools/release-package.sh --unsigned --version 1.0.7 --executable build/package/host/verbolt \
#     [--arch x86_64|aarch64] [--out dist]
#       only the package, without signature or manifest: a portable tarball to unpack and run
#   tools/release-package.sh --key-setting FILE.pub
#       prints the value for -DVERBOLT_UPDATE_PUBLIC_KEY (the .pub file, base64 in one line)
#
# The secret key may also be named by VERBOLT_UPDATE_SECRET_KEY. It never belongs in the
# repository; the script refuses a key file inside it. A new key pair: `minisign -G -p FILE.pub
# -s FILE.key` (outside the repository).
#
# The package, "verbolt-<version>-linux-<arch>.tar.gz", is a gzip-compressed tar archive holding
# one top directory "verbolt-<version>-linux-<arch>/" with the executable "verbolt" in it (mode
# 0755); the updater installs exactly that file over the running executable. Its minisign
# signature (prehashed, over the whole package, trusted comment naming version and platform)
# goes beside it as ".minisig", and base64-encoded into the manifest. The manifest,
# "<out>/latest.json", gets {version, notes, pub_date, platforms: {"linux-<arch>": {url,
# signature}}}; run the script once per processor with the same version to fill in both.
set -euo pipefail

repo_root="$(cd "$(dirname "$0")/.." && pwd)"

die() {
  echo "release-package: $*" >&2
  exit 1
}

version="" executable="" secret_key="${VERBOLT_UPDATE_SECRET_KEY:-}" base_url="" notes=""
notes_file="" arch="" out_dir="dist" public_key="" pub_date="" key_setting="" unsigned=0
secret_key_given=0
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version="$2"; shift 2 ;;
    --executable) executable="$2"; shift 2 ;;
    --secret-key) secret_key="$2"; secret_key_given=1; shift 2 ;;
    --base-url) base_url="$2"; shift 2 ;;
    --notes) notes="$2"; shift 2 ;;
    --notes-file) notes_file="$2"; shift 2 ;;
    --arch) arch="$2"; shift 2 ;;
    --out) out_dir="$2"; shift 2 ;;
    --public-key) public_key="$2"; shift 2 ;;
    --pub-date) pub_date="$2"; shift 2 ;;
    --key-setting) key_setting="$2"; shift 2 ;;
    --unsigned) unsigned=1; shift ;;
    -h|--help) sed -n '2,30p' "$0"; exit 0 ;;
    *) die "unknown argument: $1 (see --help)" ;;
  esac
done

if [ -n "$key_setting" ]; then
  [ -f "$key_setting" ] || die "no public key file $key_setting"
  head -n 1 "$key_setting" | grep -q '^untrusted comment:' || die "$key_setting is not a minisign public key"
  base64 -w0 "$key_setting"
  echo
  exit 0
fi

[ -n "$version" ] || die "--version is required"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$ ]] ||
  die "--version must be a semantic version such as 1.0.7"
if [ -z "$executable" ] || [ ! -f "$executable" ] || [ ! -x "$executable" ]; then
  die "--executable must name the built program (build/release/host/verbolt)"
fi
if [ "$unsigned" -eq 1 ]; then
  # Asked for explicitly, so a release whose key went missing fails instead of going out unsigned.
  if [ "$secret_key_given" -ne 0 ] || [ -n "$base_url$public_key" ]; then
    die "--unsigned takes no key and no base address (they are for a signed release)"
  fi
else
  command -v minisign >/dev/null || die "minisign is not installed (Debian package minisign)"
  command -v node >/dev/null || die "node is needed to write the manifest"
  [ -n "$secret_key" ] || die "--secret-key or VERBOLT_UPDATE_SECRET_KEY is required (or --unsigned)"
  [ -f "$secret_key" ] || die "no secret key file $secret_key"
  case "$(realpath "$secret_key")/" in
    "$repo_root"/*) die "the secret key lies inside the repository; keep it elsewhere" ;;
  esac
  [[ "$base_url" =~ ^https://[^[:space:]]+$ ]] || die "--base-url must be an https address"
fi
if [ -n "$notes_file" ]; then notes="$(cat "$notes_file")"; fi
if [ -z "$arch" ]; then
  case "$(uname -m)" in
    x86_64|amd64) arch=x86_64 ;;
    aarch64|arm64) arch=aarch64 ;;
    *) die "unknown processor $(uname -m); give --arch" ;;
  esac
fi
case "$arch" in x86_64|aarch64) ;; *) die "--arch must be x86_64 or aarch64" ;; esac
pub_date="${pub_date:-$(date -u +%Y-%m-%dT%H:%M:%SZ)}"

name="verbolt-$version-linux-$arch"
mkdir -p "$out_dir"
out_dir="$(cd "$out_dir" && pwd)"
package="$out_dir/$name.tar.gz"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT

mkdir "$staging/$name"
install -m 0755 "$executable" "$staging/$name/verbolt"
# Reproducible: fixed order, owner and times; gzip without a name or time stamp.
tar -C "$staging" --sort=name --owner=0 --group=0 --numeric-owner --format=gnu \
  --mtime="$pub_date" -cf - "$name" | gzip -n -9 > "$package"

if [ "$unsigned" -eq 1 ]; then
  rm -f "$package.minisig"  # a signature left from an earlier run would not match
  echo "package:   $package (unsigned)"
  exit 0
fi

rm -f "$package.minisig"
minisign -S -s "$secret_key" -m "$package" -x "$package.minisig" \
  -t "verbolt $version linux-$arch $(basename "$package")"
if [ -n "$public_key" ]; then
  minisign -V -q -p "$public_key" -m "$package" -x "$package.minisig" ||
    die "the signature does not verify with $public_key"
fi

signature="$(base64 -w0 "$package.minisig")"
node "$repo_root/tools/release-manifest.mjs" "$out_dir/latest.json" "$version" "$pub_date" \
  "linux-$arch" "${base_url%/}/$name.tar.gz" "$signature" "$notes"

echo "package:   $package"
echo "signature: $package.minisig"
echo "manifest:  $out_dir/latest.json"
