#!/usr/bin/env bash
# The packages only the whole-process comparison needs: hyperfine for the
# timing and sc to compare with. Without root the comparison runs with
# what is there and says what is missing.
set -uo pipefail
PKGS=(hyperfine sc)
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -ne 0 ]; then
  echo "The comparison wants these Debian packages: sudo apt-get install -y ${missing[*]}"
  exit 0
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq || true
apt-get install -y -qq "${missing[@]}" || echo "Could not install ${missing[*]}: the comparison goes on without."
exit 0
