#pragma once

// Marks the audio callback. In the real-time checked build (clang's
// RealtimeSanitizer) every allocation, free, lock or blocking system call made
// while a marked function runs, however deep below it, aborts with its stack;
// everywhere else the mark is empty.
#if defined(ZOREL_REALTIME_SANITIZER)
    #define ZOREL_NONBLOCKING [[clang::nonblocking]]
#else
    #define ZOREL_NONBLOCKING
#endif
