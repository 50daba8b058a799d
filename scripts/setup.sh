#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the module. Safe to run again.
set -euo pipefail

# clang and its runtime libraries build the fuzz targets; clang-format checks the style; ccache
# keeps rebuilds short.
apt_pkgs=(build-essential cmake ninja-build pkg-config libboost1.81-dev libssl-dev openssl
          nlohmann-json3-dev libspdlog-dev libgtest-dev ca-certificates ccache clang libclang-rt-14-dev
          clang-format)
missing=()
for p in "${apt_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

py=${PYTHON:-python3}
need_pip=()
for m in scikit_build_core:scikit-build-core pytest:pytest websockets:websockets cryptography:cryptography \
         abi3audit:abi3audit pytest_timeout:pytest-timeout; do
  mod=${m%%:*}; pkg=${m##*:}
  "$py" -c "import $mod" 2>/dev/null || need_pip+=("$pkg")
done
if [ ${#need_pip[@]} -gt 0 ]; then
  "$py" -m pip install -q "${need_pip[@]}"
fi
