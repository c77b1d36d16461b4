#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test
scripts/build.sh build-test -DCMAKE_BUILD_TYPE=Debug -DMRD_SANITIZE=ON -DMRD_TESTS=ON
cd build-test
ctest -j"$(nproc)" --output-on-failure --timeout 300 | grep -vE '^ *(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#[0-9]+: .*Passed)'
exit "${PIPESTATUS[0]}"
