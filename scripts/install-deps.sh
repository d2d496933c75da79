#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/debian-packages.txt that are
# missing (as root it runs apt-get; otherwise it prints the line to run), then the
# npm packages of package-lock.json when node_modules does not match it.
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
    echo "missing Debian packages; run: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# npm packages exactly as locked; the system's Chromium is used, so none is downloaded.
root=$(cd "$here/.." && pwd)
stamp="$root/node_modules/.package-lock.json"
if [[ ! -f "$stamp" || "$root/package-lock.json" -nt "$stamp" || "$root/package.json" -nt "$stamp" ||
      "$here/patch-emulator-clock.mjs" -nt "$stamp" ]]; then
  echo "npm ci"
  (cd "$root" && PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROME_DOWNLOAD=1 \
     PUPPETEER_SKIP_CHROME_HEADLESS_SHELL_DOWNLOAD=1 npm ci --no-audit --no-fund)
  touch "$stamp"
fi
