// Default AddressSanitizer options of the test binary (the environment's
// ASAN_OPTIONS still come after them and win).
//
// intercept_tls_get_addr=0: LeakSanitizer's exit-time scan then leaves out
// the dynamic TLS blocks of dlopen'd libraries (the GL driver's). It sizes
// such a block from the allocator header glibc would have put in front of it;
// under AddressSanitizer the block comes from ASan's own allocator, so the
// "size" is whatever lies there and, depending on the binary's layout, the
// scan reads a wild range and its tracer crashes after every test passed.

#if defined(KITE_TEST_ADDRESS_SANITIZER) || defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif
