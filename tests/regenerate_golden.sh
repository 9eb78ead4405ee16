#!/usr/bin/env bash
# Rewrites the golden files of tests/golden from the example decks, with the
# reference (scalar) sweep, using the test executable of an existing build:
#   tests/regenerate_golden.sh build
# Check every changed file by hand before committing it (tests/README.md).
set -euo pipefail
if [ $# -ne 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
tests="$1/tests/braxlin_tests"
if [ ! -x "$tests" ]; then
    echo "$tests not found: build first (cmake --build $1)" >&2
    exit 1
fi
BRAXLIN_REGENERATE_GOLDEN=1 "$tests" --gtest_filter='Examples/Golden.ScalarPath*'
