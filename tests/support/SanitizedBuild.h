#pragma once
// KITE_TEST_SANITIZED is defined when the test binary is built with
// AddressSanitizer or ThreadSanitizer (gcc names them with macros, clang
// with __has_feature).

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KITE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KITE_TEST_SANITIZED 1
#endif
#endif
