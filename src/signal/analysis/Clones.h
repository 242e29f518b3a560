#pragma once
// Hot loops built for several instruction sets, the best chosen when the
// program loads (GCC target_clones, resolved through ifunc), so one binary
// runs on any x86-64 and uses AVX2/AVX-512 where the processor has them.
// ThreadSanitizer builds take the default build only: the load-time chooser
// runs before the sanitizer's runtime is ready and would crash at start-up.

#if defined(__SANITIZE_THREAD__) || !defined(__x86_64__)
#define LIRRA_CLONES_AVX2
#define LIRRA_CLONES_AVX512
#else
#define LIRRA_CLONES_AVX2 __attribute__((target_clones("avx2", "default")))
#define LIRRA_CLONES_AVX512 __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
