#pragma once

namespace testenv {

// Time guards in tests catch hangs and blow-ups, not slowness: in a sanitizer
// build everything runs several times slower, and the guards widen by this.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 10;
#else
inline constexpr int kSlowdown = 1;
#endif

} // namespace testenv
