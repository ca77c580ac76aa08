/*
 * Wraps freeing and reference-count calls, mostly so that a null pointer is accepted. The do/while
 * (0) bodies each act as one statement, and an argument may be evaluated more than once, so it
 * must have no side effects.
 */
#pragma once
// Small helpers shared by the whole engine.

#define KT_SAFE_DELETE(p) \
    do {                  \
        delete (p);       \
        (p) = nullptr;    \
    } while (0)
#define KT_SAFE_DELETE_ARRAY(p) \
    do {                        \
        delete[](p);            \
        (p) = nullptr;          \
    } while (0)
#define KT_SAFE_FREE(p)    \
    do {                   \
        if (p) {           \
            free(p);       \
            (p) = nullptr; \
        }                  \
    } while (0)
// The pointer keeps its old value here; KT_SAFE_RELEASE_NULL also clears it.
#define KT_SAFE_RELEASE(p)  \
    do {                    \
        if (p) {            \
            (p)->release(); \
        }                   \
    } while (0)
#define KT_SAFE_RELEASE_NULL(p) \
    do {                        \
        if (p) {                \
            (p)->release();     \
            (p) = nullptr;      \
        }                       \
    } while (0)
#define KT_SAFE_RETAIN(p)  \
    do {                   \
        if (p) {           \
            (p)->retain(); \
        }                  \
    } while (0)
// Has no do/while (0), because the break would leave that wrapper instead of the caller's loop.
#define KT_BREAK_IF(cond) \
    if (cond)             \
    break

// Caller errors are not checked at run time: assertions compile to nothing.
#define KT_ASSERT(cond, msg) ((void)0)

#define KT_UNUSED_PARAM(x) (void)(x)
