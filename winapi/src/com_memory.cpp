// The COM task allocator: memory that one side allocates and the other frees.
#include <cstdlib>

#include "winapi/com.h"

LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(LPVOID memory) { std::free(memory); }
