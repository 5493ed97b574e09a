#!/bin/bash
# Builds the whole project and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test there. Any
# sanitizer report fails the test it happens in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j"$(nproc)"
cd "$root/build-asan"
# Leaks inside the system's own libraries (fonts, Qt's plug-ins, SANE) are
# not ours to mend; tests/sanitizers/lsan.supp names only those libraries.
# The tests that bound the resident size would count ASan's quarantine of
# freed blocks (256 MB by default) as growth; 32 MB still catches a use
# after free of any recent block.
#
# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 (and of clang up
# to 16) records each dynamic TLS block that __tls_get_addr hands out, and
# when a block starts 16 bytes past a 4096-byte boundary it takes the two
# words before it for a header that glibc stopped writing in 2.25, so it
# records a made-up address and length. LeakSanitizer's tracer then reads
# that range at exit and dies with "Tracer caught signal 11", after the test
# itself has passed. Where a block lands depends only on the allocator's
# history (the quarantine size, the event dispatcher's allocations), so the
# same test fails every time on one machine and never on the next. Ours come
# from libjpeg-turbo's thread-local SIMD flags, loaded with Qt's JPEG plug-in.
# Without the interception dynamic TLS is not scanned for pointers; no block
# of ours or of the libraries we load keeps the only pointer to a heap block.
export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=32:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"$(nproc)"
