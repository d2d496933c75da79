#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/debian-packages.txt that are
# missing (as root it runs apt-get; otherwise it prints the line to run), without what they
# only recommend: on a fresh machine that is a third fewer packages to fetch and unpack. The npm
# packages of package-lock.json are installed by the build (`npm ci`, target node_modules).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v '^#' "$here/debian-packages.txt" | grep -v '^$')
missing=()
for line in "${wanted[@]}"; do
  read -r package command _ <<<"$line"
  if [[ -n "${command:-}" ]]; then
    command -v "$command" >/dev/null 2>&1 || missing+=("$package")
    continue
  fi
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing Debian packages; run: sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

