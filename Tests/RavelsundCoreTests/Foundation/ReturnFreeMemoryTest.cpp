#include "Foundation/ReturnFreeMemory.h"
#include "Support/ProcessStatus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace Ravelsund;

// Small blocks freed on a worker thread stay in that thread's arena, where
// the allocator keeps them for later; returning free memory hands their
// pages back to the system.
TEST(ReturnFreeMemory, HandsTheFreePagesOfAWorkersArenaBack)
{
    constexpr size_t blocks = 64 * 1024;
    constexpr size_t blockSize = 1024; // 64 MB in all, below the mmap threshold
    std::thread worker([] {
        std::vector<void *> kept(blocks);
        for (void *&block : kept) {
            block = std::malloc(blockSize);
            std::memset(block, 1, blockSize);
        }
        // One block at the end stays, so that the arena cannot simply shrink
        // from its top.
        for (size_t i = 0; i + 1 < blocks; ++i)
            std::free(kept[i]);
        const qint64 before = Testing::residentKiB();
        returnFreeMemory();
        const qint64 after = Testing::residentKiB();
        std::free(kept.back());
        EXPECT_GT(before - after, 32 * 1024) << "resident " << before << " KiB before, " << after << " KiB after";
    });
    worker.join();
}
