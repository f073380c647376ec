// KELVORA_CLONES: a hot loop built for AVX-512 (x86-64-v4), AVX2 and baseline x86-64, the loader
// picking what the processor runs; all give the same bits. Under the sanitizers there is one build.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define KELVORA_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define KELVORA_CLONES
#endif
