#!/usr/bin/env bash
# Runs every test: installs what is missing, then three passes, each of which fails loudly.
#  1. One Release build (GCC) of the core, the module and the unit tests. The wheel is made from that
#     same build (proved stable-ABI, installed, imported); ctest runs there and pytest against the wheel,
#     then again under CPython 3.8 and 3.13 (from PATH or pyenv's versions) where they are present.
#  2. The same tree built by clang with address and undefined-behaviour sanitizers: ctest, then pytest
#     against the instrumented module, with the sanitizer runtime preloaded into the uninstrumented
#     interpreter.
#  3. The C++ unit tests built (GCC) with the thread sanitizer: any race or lock-order inversion fails them.
# Both compilers build everything; with CI=true their warnings are errors (VOREL_WERROR=ON or OFF decides
# otherwise). VOREL_SANITIZE=0 runs the first pass alone, VOREL_SANITIZE=only the others alone. Arguments
# go to pytest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
py=${PYTHON:-python3}
jobs=${VOREL_JOBS:-$(nproc 2>/dev/null || echo 2)}
sanitize=${VOREL_SANITIZE:-1}
werror=${VOREL_WERROR:-$([ "${CI:-}" = true ] && echo ON || echo OFF)}
# A test that hangs fails on its own, with its threads' stacks, instead of holding the whole run.
ctest_bound=(--timeout 300)
pytest_bound=(--timeout 900 --timeout-method thread)

bash scripts/setup.sh

py_exe=$("$py" -c 'import sys; print(sys.executable)')
# The oldest and the newest CPython the package declares, besides the one above.
VOREL_PYTHONS=(3.8 3.13)
find_python() {  # version: an interpreter of it, from PATH or else from pyenv's versions
  local want=$1 cand
  for cand in "$(command -v "python$want" || true)" \
              $(ls -d "${PYENV_ROOT:-$HOME/.pyenv}/versions/$want".*/bin/"python$want" 2>/dev/null | sort -V -r); do
    [ -n "$cand" ] && [ -x "$cand" ] || continue
    # A pyenv shim answers for versions it does not serve here: ask the interpreter itself.
    [ "$("$cand" -c 'import sys; print("%d.%d" % sys.version_info[:2])' 2>/dev/null)" = "$want" ] &&
      { echo "$cand"; return 0; }
  done
  return 1
}
quiet() { "$@" 2>&1 | { grep -v "Running pip as the 'root' user" || true; }; }  # keeps pip's exit status
configure() {  # build dir, then extra cmake arguments
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DVOREL_BUILD_TESTS=ON -DVOREL_BUILD_MODULE=ON -DVOREL_WERROR="$werror" \
        -DPython_EXECUTABLE="$py_exe" "$@" >/dev/null
}

if [ "$sanitize" != only ]; then
  echo "== Release build (GCC), wheel, ctest, pytest"
  configure build/release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release -DVOREL_SANITIZE=OFF
  cmake --build build/release -j "$jobs"

  # The wheel comes from the build above: scikit-build-core reconfigures the same tree, finds nothing
  # to compile, and packs what the tests use. Then prove it is really stable-ABI, install it, import it.
  rm -rf build/dist
  quiet "$py" -m pip wheel -q --no-build-isolation --no-deps -w build/dist \
        -C build-dir=build/release -C cmake.define.VOREL_BUILD_TESTS=ON -C cmake.define.VOREL_SANITIZE=OFF .
  "$py" -m abi3audit --strict build/dist/*.whl
  quiet "$py" -m pip install -q --force-reinstall --no-deps build/dist/*.whl
  (cd /tmp && "$py" -c "import _vorel_qon") ||
    { echo "the module does not import after installing the wheel" >&2; exit 1; }

  ctest --test-dir build/release --output-on-failure --no-tests=error "${ctest_bound[@]}" -j "$jobs"
  # The test-only modules come from the build tree; _vorel_qon is the installed one.
  PYTHONPATH="$root/build/release/testkit${PYTHONPATH:+:$PYTHONPATH}" "$py" -m pytest -q "${pytest_bound[@]}" binding/tests "$@"
  ran=("$("$py" -c 'import platform; print(platform.python_version())')")

  # The wheel is for every CPython from 3.8 on: its Python tests run again under the oldest and the newest
  # that the package declares, each in a virtual environment of its own with what setup.sh installs.
  for version in "${VOREL_PYTHONS[@]}"; do
    interp=$(find_python "$version") ||
      { echo "== Python $version: not found on PATH nor in pyenv's versions, its Python tests do not run"; continue; }
    venv="$root/build/venv-$version"
    [ -x "$venv/bin/python" ] || "$interp" -m venv "$venv"
    PYTHON="$venv/bin/python" bash scripts/setup.sh
    quiet "$venv/bin/python" -m pip install -q --force-reinstall --no-deps build/dist/*.whl
    echo "== Release wheel, pytest under Python $version ($interp)"
    (cd /tmp && "$venv/bin/python" -c "import _vorel_qon") ||
      { echo "the module does not import under Python $version" >&2; exit 1; }
    PYTHONPATH="$root/build/release/testkit${PYTHONPATH:+:$PYTHONPATH}" \
      "$venv/bin/python" -m pytest -q -p no:cacheprovider "${pytest_bound[@]}" binding/tests "$@"
    ran+=("$("$venv/bin/python" -c 'import platform; print(platform.python_version())')")
  done
  echo "== The Python tests ran under CPython ${ran[*]}"
fi

if [ "$sanitize" != 0 ]; then
  echo "== Sanitizer build (clang; address, undefined behaviour), ctest, pytest"
  configure build/sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
            -DVOREL_SANITIZE=ON
  cmake --build build/sanitize -j "$jobs"

  ASAN_OPTIONS=abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize --output-on-failure --no-tests=error "${ctest_bound[@]}" -j "$jobs"

  # The interpreter is not instrumented: the runtime must be loaded before anything else, leaks of
  # the interpreter itself are not ours, and reports go to files because pytest captures stderr.
  # clang's shared address-sanitizer runtime carries the undefined-behaviour checks' handlers too.
  reports="$root/build/sanitize/reports"
  rm -rf "$reports" && mkdir -p "$reports"
  preload=$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)
  [ -f "$preload" ] || { echo "clang's sanitizer runtime is missing: $preload" >&2; exit 1; }
  san_env=(env LD_PRELOAD="$preload"
           ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:log_path=$reports/asan"
           UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
           PYTHONPATH="$root/build/sanitize/binding:$root/build/sanitize/testkit${PYTHONPATH:+:$PYTHONPATH}")
  where=$(cd /tmp && "${san_env[@]}" "$py" -c "import _vorel_qon; print(_vorel_qon.__file__)") ||
    { echo "the instrumented module does not import under the preloaded sanitizers" >&2; exit 1; }
  case $where in "$root/build/sanitize/"*) ;; *) echo "pytest would not test the instrumented module: $where" >&2; exit 1;; esac

  # A report can also reach a standard stream (a child process, a thread ending at exit): the run's
  # output is searched as well as the report files.
  status=0
  out="$root/build/sanitize/pytest.out"
  "${san_env[@]}" "$py" -m pytest -q "${pytest_bound[@]}" binding/tests "$@" 2>&1 | tee "$out" || status=$?
  if compgen -G "$reports/*" >/dev/null; then
    echo "sanitizer reports from the Python tests:" >&2
    for f in "$reports"/*; do echo "--- $f" >&2; cat "$f" >&2; done
    [ "$status" -eq 0 ] && status=1
  fi
  if grep -aqE 'runtime error:|ERROR: AddressSanitizer|UndefinedBehaviorSanitizer|ERROR: LeakSanitizer' "$out"; then
    echo "a sanitizer report was written to the output of the Python tests" >&2
    [ "$status" -eq 0 ] && status=1
  fi
  if [ "$status" -ne 0 ]; then
    echo "pytest under the sanitizers failed (exit $status)" >&2
    exit "$status"
  fi
fi

if [ "$sanitize" != 0 ]; then
  echo "== Thread sanitizer build (GCC), ctest"
  configure build/tsan -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
            -DVOREL_TSAN=ON -DVOREL_BUILD_MODULE=OFF
  cmake --build build/tsan -j "$jobs"
  # A report makes the test's process exit non-zero.
  TSAN_OPTIONS=second_deadlock_stack=1 \
    ctest --test-dir build/tsan --output-on-failure --no-tests=error "${ctest_bound[@]}" -j "$jobs"
fi
