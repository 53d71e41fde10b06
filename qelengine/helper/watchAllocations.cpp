// The helper's allocator: glibc's, with every failure noted, so that a
// request whose decoder fails for want of memory is answered as having run
// out of its allowance rather than as bad data (OpenJPEG, libtiff and the
// others turn a failed allocation into a decoding error). Replacing the
// allocation functions in the executable replaces them for every library it
// loads; freeing stays glibc's own.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

#include "qel/util/qelIsolatedService.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

void* noted(void* pointer, std::size_t size)
{
    if (!pointer && size > 0)
        QVD::qelIsolatedService::noteFailedAllocation();
    return pointer;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size)
{
    return noted(__libc_malloc(size), size);
}

void* calloc(std::size_t count, std::size_t size)
{
    return noted(__libc_calloc(count, size), count * size);
}

void* realloc(void* pointer, std::size_t size)
{
    return noted(__libc_realloc(pointer, size), size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    return noted(__libc_memalign(alignment, size), size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return noted(__libc_memalign(alignment, size), size);
}

int posix_memalign(void** pointer, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = noted(__libc_memalign(alignment, size), size);
    if (!p && size > 0)
        return ENOMEM;
    *pointer = p;
    return 0;
}

void* valloc(std::size_t size)
{
    return noted(__libc_memalign(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), size), size);
}

}  // extern "C"
