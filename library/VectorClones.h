// Hot loops of the library built for several instruction sets.
//
// A function marked KELVORA_CLONES is compiled for AVX-512 (x86-64-v4),
// for AVX2 and for the baseline x86-64; the loader picks the one the
// processor runs, so the shipped library needs no particular processor.
// None of the clones uses fused multiply-add (the library is built with
// -ffp-contract=off), so all of them give the same bits.
//
// Under the address and thread sanitizers there are no clones: the loader
// calls the resolvers while it relocates the library, before the sanitizer's
// runtime is ready, and instrumented resolvers end the program there.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define KELVORA_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define KELVORA_CLONES
#endif
