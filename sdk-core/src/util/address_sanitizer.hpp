// Whether this build is instrumented by the address sanitizer: GCC says so by a macro, clang by a feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VOREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOREL_ADDRESS_SANITIZER 1
#endif
#endif
