#!/usr/bin/env bash
# Fails when a tracked C or C++ source differs from what clang-format (.clang-format) makes of it,
# naming the files and lines. Run from anywhere inside the repository.
set -euo pipefail
cd "$(git -C "$(dirname "$0")" rev-parse --show-toplevel)"
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run --Werror
