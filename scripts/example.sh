#!/usr/bin/env bash
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
python3 -m pip install -q --no-build-isolation . 2>&1 | { grep -v "Running pip as the 'root' user" || true; }
python3 examples/quickstart.py
python3 examples/condition_order.py
python3 examples/futopt_order.py
