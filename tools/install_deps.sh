#!/usr/bin/env bash
# Installs the Debian packages ORVEK needs to build and test, when missing.
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev
      libbenchmark-dev tmux clang libhpdf-dev poppler-utils)
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -ne 0 ]; then
  echo "ORVEK needs these Debian packages. Please run:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
