#!/usr/bin/env bash
# Installs the Debian packages one purpose of ORVEK needs, when missing:
#   install_deps.sh run    the compiler, CMake, Ninja and curses: enough to
#                          build, run and install the program
#   install_deps.sh test   run's, GoogleTest and every tool the end-to-end tests
#                          use, so that none of them skips: tmux, pgrep, setpriv,
#                          Python, man, the PDF tools, readelf and objdump, the
#                          tools of make deb, and headless Chromium with its
#                          driver and Selenium for the browser page
#   install_deps.sh bench  run's, Google Benchmark and hyperfine
#   install_deps.sh compare run's, hyperfine, sc, GNU time (peak memory) and
#                          valgrind (the progress counters' share): make bench-compare
#   install_deps.sh fuzz   run's and clang
#   install_deps.sh deb    run's and what dpkg-shlibdeps needs for make deb
set -euo pipefail
RUN=(build-essential cmake ninja-build libncurses-dev)
case "${1:-run}" in
  run)   PKGS=("${RUN[@]}") ;;
  test)  PKGS=("${RUN[@]}" libgtest-dev libgmock-dev tmux procps util-linux python3 man-db poppler-utils binutils
               dpkg-dev file chromium chromium-driver python3-selenium) ;;
  bench) PKGS=("${RUN[@]}" libbenchmark-dev hyperfine) ;;
  compare) PKGS=("${RUN[@]}" hyperfine sc time valgrind) ;;
  fuzz)  PKGS=("${RUN[@]}" clang) ;;
  deb)   PKGS=("${RUN[@]}" dpkg-dev file) ;;
  *) echo "usage: $0 run|test|bench|compare|fuzz|deb" >&2; exit 2 ;;
esac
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
apt-get install -y -qq "${missing[@]}" >/dev/null
