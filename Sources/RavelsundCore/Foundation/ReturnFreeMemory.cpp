#include "Foundation/ReturnFreeMemory.h"

// Any C library header names the library: without one, __GLIBC__ is not
// defined yet and the trim would silently be left out.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Ravelsund {

void returnFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace Ravelsund
