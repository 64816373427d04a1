/* Debian's adlibemu.c (the second core) exactly as Debian ships it, before our patches, with
   its functions and globals renamed by ADLIBEMU_PREFIX so that it links beside the patched copy
   inside AdPlug. With ADLIBEMU_ILP32 it is compiled as a 32-bit target compiles it: long is 32
   bits wide, as on i686 Linux and on Windows. */
#include <math.h>
#include <string.h>

#define ADLIBEMU_JOIN2(prefix, name) prefix##_##name
#define ADLIBEMU_JOIN(prefix, name) ADLIBEMU_JOIN2(prefix, name)
#define adlib0 ADLIBEMU_JOIN(ADLIBEMU_PREFIX, adlib0)
#define adlibgetsample ADLIBEMU_JOIN(ADLIBEMU_PREFIX, adlibgetsample)
#define adlibinit ADLIBEMU_JOIN(ADLIBEMU_PREFIX, adlibinit)
#define adlibsetvolume ADLIBEMU_JOIN(ADLIBEMU_PREFIX, adlibsetvolume)
#define cellfreq ADLIBEMU_JOIN(ADLIBEMU_PREFIX, cellfreq)
#define cellon ADLIBEMU_JOIN(ADLIBEMU_PREFIX, cellon)
#define docell0 ADLIBEMU_JOIN(ADLIBEMU_PREFIX, docell0)
#define docell1 ADLIBEMU_JOIN(ADLIBEMU_PREFIX, docell1)
#define docell2 ADLIBEMU_JOIN(ADLIBEMU_PREFIX, docell2)
#define docell3 ADLIBEMU_JOIN(ADLIBEMU_PREFIX, docell3)
#define docell4 ADLIBEMU_JOIN(ADLIBEMU_PREFIX, docell4)
#define lplc ADLIBEMU_JOIN(ADLIBEMU_PREFIX, lplc)
#define lvol ADLIBEMU_JOIN(ADLIBEMU_PREFIX, lvol)
#define nlplc ADLIBEMU_JOIN(ADLIBEMU_PREFIX, nlplc)
#define nlvol ADLIBEMU_JOIN(ADLIBEMU_PREFIX, nlvol)
#define nrplc ADLIBEMU_JOIN(ADLIBEMU_PREFIX, nrplc)
#define nrvol ADLIBEMU_JOIN(ADLIBEMU_PREFIX, nrvol)
#define rend ADLIBEMU_JOIN(ADLIBEMU_PREFIX, rend)
#define rplc ADLIBEMU_JOIN(ADLIBEMU_PREFIX, rplc)
#define rvol ADLIBEMU_JOIN(ADLIBEMU_PREFIX, rvol)

#if ADLIBEMU_ILP32
#define long int
#endif

#include "adlibemu.c"
