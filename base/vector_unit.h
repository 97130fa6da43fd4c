// The wider vector unit of most x86 CPUs (AVX2), for the few mix loops that run once per
// frame: each has a second build for it, chosen at run time. Chosen by hand rather than by
// target_clones, whose ifunc resolvers run before the sanitizers' start and crash them (and
// which clang does not take on templates). Integer and plain float arithmetic give the same
// bits either way; neither build may use fused multiply-adds.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define PULSEWELL_WIDE_VECTORS [[gnu::target("avx2")]]
#else
#define PULSEWELL_WIDE_VECTORS
#endif

namespace pulsewell {

inline bool HasWideVectors() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace pulsewell
