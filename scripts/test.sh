#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the module with pip, runs the C++ units (ctest)
# and the Python tests (pytest). Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
py=${PYTHON:-python3}
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/setup.sh

# Build the wheel once, prove it is really stable-ABI, install it, and import it.
rm -rf build/dist
quiet() { "$@" 2>&1 | { grep -v "Running pip as the 'root' user" || true; }; }  # keeps pip's exit status
quiet "$py" -m pip wheel -q --no-build-isolation --no-deps -w build/dist .
"$py" -m abi3audit --strict build/dist/*.whl
quiet "$py" -m pip install -q --force-reinstall --no-deps build/dist/*.whl
"$py" -c "import _vorel_qon" || { echo "the module does not import after installing the wheel" >&2; exit 1; }

cmake -S . -B build/tests -G Ninja -DVOREL_BUILD_TESTS=ON -DVOREL_BUILD_MODULE=ON \
      -DCMAKE_BUILD_TYPE=Debug ${VOREL_SANITIZE:+-DVOREL_SANITIZE=ON} >/dev/null
cmake --build build/tests -j "$jobs"
ctest --test-dir build/tests --output-on-failure --no-tests=error -j "$jobs"

# The test-only module (_vorel_testkit) comes from the unit-test build; _vorel_qon is the installed one.
PYTHONPATH="$root/build/tests/testkit${PYTHONPATH:+:$PYTHONPATH}" "$py" -m pytest -q binding/tests "$@"
