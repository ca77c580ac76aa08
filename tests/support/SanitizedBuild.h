#pragma once
// KITE_TEST_SANITIZED is defined when the test binary runs under
// AddressSanitizer or ThreadSanitizer. The build defines it (the
// AddressSanitizer tree compiles the test code itself uninstrumented); a
// test file compiled with a sanitizer of its own finds it from the
// compiler's macros (gcc) or __has_feature (clang).

#ifndef KITE_TEST_SANITIZED
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KITE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KITE_TEST_SANITIZED 1
#endif
#endif
#endif
