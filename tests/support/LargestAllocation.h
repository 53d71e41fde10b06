#pragma once
// The largest single allocation made while a watch is open, seen through the
// malloc hooks of AddressSanitizer (the test build's): what a reader took,
// whether or not it touched the memory.
#include <atomic>
#include <cstddef>

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*))
    __attribute__((weak));

namespace qeltest {

class LargestAllocation
{
public:
    // Whether the hooks are there (the build has AddressSanitizer).
    static bool available() { return install(); }

    LargestAllocation()
    {
        install();
        largest().store(0);
        watching().store(true);
    }
    ~LargestAllocation() { watching().store(false); }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    std::size_t bytes() const { return largest().load(); }

private:
    static std::atomic<std::size_t>& largest()
    {
        static std::atomic<std::size_t> value{0};
        return value;
    }
    static std::atomic<bool>& watching()
    {
        static std::atomic<bool> value{false};
        return value;
    }
    static void onMalloc(const volatile void*, std::size_t size)
    {
        if (!watching().load(std::memory_order_relaxed))
            return;
        std::size_t seen = largest().load(std::memory_order_relaxed);
        while (size > seen && !largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void onFree(const volatile void*) {}
    static bool install()
    {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks &&
                                      __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
        return installed;
    }
};

}  // namespace qeltest
