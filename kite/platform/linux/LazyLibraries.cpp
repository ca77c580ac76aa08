// The libraries only some games use (video and AAC sound through FFmpeg,
// system-font text through Pango and Cairo, HTTP and WebSocket with their
// TLS, sound files, TIFF and WebP images) are opened the first time the
// program calls one of their functions, not by the dynamic linker at start:
// tools/gen_lazy_libraries.py writes an entry point of each function's name
// that jumps to it once found, and here the first call into a library opens
// it and finds all its functions.
// A library is opened with its dependencies as the linker would have opened
// it (by its SONAME, into the global scope, never closed); one that cannot be
// opened ends the process as the linker would have at start.
#if defined(KITE_LAZY_LIBRARIES)

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

extern "C" {

// Written by the generator: the libraries, which library each function is in,
// the functions' names, and the functions found so far.
extern const unsigned kite_lazy_library_count;
extern const char* const kite_lazy_library_names[];
extern const unsigned kite_lazy_library_first_symbols[];
extern const unsigned kite_lazy_symbol_count;
extern const std::uint16_t kite_lazy_symbol_libraries[];
extern const std::uint32_t kite_lazy_symbol_name_offsets[];
extern const char kite_lazy_symbol_names[];
extern void* kite_lazy_slots[];

__attribute__((visibility("hidden"))) void* kite_lazy_resolve(unsigned index);

namespace {

pthread_mutex_t s_lock = PTHREAD_MUTEX_INITIALIZER;
constexpr unsigned kMostLibraries = 256;
void* s_handles[kMostLibraries];

// Finds every function of the library, opened now, as the linker binds a
// library it loads: a later first call (a sound thread's, say) never waits
// for the loader, which another thread may hold for long while it opens a
// library of its own.
void bindLibrary(unsigned library, void* handle)
{
    s_handles[library] = handle;
    for (unsigned each = kite_lazy_library_first_symbols[library]; each < kite_lazy_library_first_symbols[library + 1];
         ++each) {
        if (void* found = dlsym(handle, kite_lazy_symbol_names + kite_lazy_symbol_name_offsets[each]))
            __atomic_store_n(&kite_lazy_slots[each], found, __ATOMIC_RELEASE);
    }
}

[[noreturn]] void failToLoad(const char* what)
{
    std::fprintf(stderr, "%s: error while loading shared libraries: %s\n", program_invocation_name,
                 what ? what : "unknown error");
    _exit(127);
}

} // namespace

void* kite_lazy_resolve(unsigned index)
{
    // The call being resolved is made as if nothing came before it.
    const int savedErrno = errno;
    pthread_mutex_lock(&s_lock);
    if (index >= kite_lazy_symbol_count || kite_lazy_library_count > kMostLibraries)
        failToLoad("a lazily opened library's function is out of range");
    void* function = __atomic_load_n(&kite_lazy_slots[index], __ATOMIC_ACQUIRE);
    if (!function) {
        const unsigned library = kite_lazy_symbol_libraries[index];
        if (!s_handles[library]) {
            void* handle = dlopen(kite_lazy_library_names[library], RTLD_LAZY | RTLD_GLOBAL);
            if (!handle)
                failToLoad(dlerror());
            bindLibrary(library, handle);
            // So are the functions of the others it brought in (FFmpeg's
            // libraries one another, curl OpenSSL's).
            for (unsigned other = 0; other < kite_lazy_library_count; ++other) {
                if (s_handles[other])
                    continue;
                if (void* loaded = dlopen(kite_lazy_library_names[other], RTLD_LAZY | RTLD_GLOBAL | RTLD_NOLOAD))
                    bindLibrary(other, loaded);
            }
        }
        function = __atomic_load_n(&kite_lazy_slots[index], __ATOMIC_ACQUIRE);
        if (!function) {
            function = dlsym(s_handles[library], kite_lazy_symbol_names + kite_lazy_symbol_name_offsets[index]);
            if (!function)
                failToLoad(dlerror());
            __atomic_store_n(&kite_lazy_slots[index], function, __ATOMIC_RELEASE);
        }
    }
    pthread_mutex_unlock(&s_lock);
    errno = savedErrno;
    return function;
}

} // extern "C"

// Entered from an entry point with its number in %r11 and the call's
// arguments untouched: saves every register an argument can travel in (and
// %al, the vector count of a variadic call), finds the function, puts them
// back and jumps to it, so that it returns straight to the caller.
__asm__(".pushsection .text\n"
        ".p2align 4\n"
        ".globl kite_lazy_resolve_trampoline\n"
        ".hidden kite_lazy_resolve_trampoline\n"
        ".type kite_lazy_resolve_trampoline, @function\n"
        "kite_lazy_resolve_trampoline:\n"
        ".cfi_startproc\n"
        "pushq %rbp\n"
        ".cfi_def_cfa_offset 16\n"
        ".cfi_offset %rbp, -16\n"
        "movq %rsp, %rbp\n"
        ".cfi_def_cfa_register %rbp\n"
        "subq $192, %rsp\n"
        "movq %rdi, 0(%rsp)\n"
        "movq %rsi, 8(%rsp)\n"
        "movq %rdx, 16(%rsp)\n"
        "movq %rcx, 24(%rsp)\n"
        "movq %r8, 32(%rsp)\n"
        "movq %r9, 40(%rsp)\n"
        "movq %rax, 48(%rsp)\n"
        "movq %r10, 56(%rsp)\n"
        "movdqa %xmm0, 64(%rsp)\n"
        "movdqa %xmm1, 80(%rsp)\n"
        "movdqa %xmm2, 96(%rsp)\n"
        "movdqa %xmm3, 112(%rsp)\n"
        "movdqa %xmm4, 128(%rsp)\n"
        "movdqa %xmm5, 144(%rsp)\n"
        "movdqa %xmm6, 160(%rsp)\n"
        "movdqa %xmm7, 176(%rsp)\n"
        "movl %r11d, %edi\n"
        "call kite_lazy_resolve\n"
        "movq %rax, %r11\n"
        "movq 0(%rsp), %rdi\n"
        "movq 8(%rsp), %rsi\n"
        "movq 16(%rsp), %rdx\n"
        "movq 24(%rsp), %rcx\n"
        "movq 32(%rsp), %r8\n"
        "movq 40(%rsp), %r9\n"
        "movq 48(%rsp), %rax\n"
        "movq 56(%rsp), %r10\n"
        "movdqa 64(%rsp), %xmm0\n"
        "movdqa 80(%rsp), %xmm1\n"
        "movdqa 96(%rsp), %xmm2\n"
        "movdqa 112(%rsp), %xmm3\n"
        "movdqa 128(%rsp), %xmm4\n"
        "movdqa 144(%rsp), %xmm5\n"
        "movdqa 160(%rsp), %xmm6\n"
        "movdqa 176(%rsp), %xmm7\n"
        "leave\n"
        ".cfi_def_cfa %rsp, 8\n"
        "jmpq *%r11\n"
        ".cfi_endproc\n"
        ".size kite_lazy_resolve_trampoline, .-kite_lazy_resolve_trampoline\n"
        ".popsection\n");

#endif // KITE_LAZY_LIBRARIES
