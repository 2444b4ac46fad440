#include "system/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t megabyte = 1u << 20;

// Fills the block with a pattern of the seed and tells whether it still holds it.
void mark(System::AlignedBuffer& buffer, uint8_t seed)
{
    std::memset(buffer.data(), seed, buffer.size());
}

bool marked(const System::AlignedBuffer& buffer, uint8_t seed)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer.data());
    for (uint32_t i = 0; i < buffer.size(); i += 4096) {
        if (bytes[i] != seed) {
            return false;
        }
    }
    return bytes[buffer.size() - 1] == seed;
}

TEST(AlignedBufferTest, AFreedFrameBlockServesTheNextRequestOfAboutItsSize)
{
    // A fresh block would come zeroed from the system: the old pattern shows the block was kept.
    // Each block freed is smaller than those before, so the smallest that fits is the last. A freed
    // block as large as all kept blocks may be first pushes out those other tests of the process
    // left; it is too large for any request below.
    {
        System::AlignedBuffer pool;
        pool.allocMemory(64 * megabyte);
    }
    struct Case {
        uint32_t freed, requested;
        bool reused;
    };
    const Case cases[] = {
        {8 * megabyte + 16384, 8 * megabyte + 16384, true},
        {8 * megabyte + 12288, 6 * megabyte, true},
        {8 * megabyte + 8192, 3 * megabyte, false},
        {8 * megabyte + 4096, 9 * megabyte, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.freed) + " then " + std::to_string(c.requested);
        void* freedAt = nullptr;
        {
            System::AlignedBuffer first;
            first.allocMemory(c.freed);
            mark(first, 0x5a);
            freedAt = first.data();
        }
        System::AlignedBuffer second;
        second.allocMemory(c.requested);
        EXPECT_EQ(second.size(), c.requested) << what;
        EXPECT_GE(second.capacity(), c.requested) << what;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(second.data()) % System::AlignedBuffer::alignment, 0u) << what;
        EXPECT_EQ(second.data() == freedAt, c.reused) << what;
        if (c.reused) {
            EXPECT_TRUE(marked(second, 0x5a)) << what;
        }
    }
}

TEST(AlignedBufferTest, ThreadsFreeingAndTakingBlocksNeverShareOne)
{
    // Each thread writes its own pattern into every block it holds and checks it before letting
    // the block go: a block handed to two owners at once would show the other's pattern.
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            const auto seed = static_cast<uint8_t>(0x10 + t);
            for (int i = 0; i < 60; ++i) {
                System::AlignedBuffer held[2];
                for (System::AlignedBuffer& buffer : held) {
                    buffer.allocMemory(uint32_t((2 + (i + t) % 6) * megabyte));
                    mark(buffer, seed);
                }
                for (const System::AlignedBuffer& buffer : held) {
                    failures[size_t(t)] += marked(buffer, seed) ? 0 : 1;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
    }
}

TEST(AlignedBufferTest, SmallerRequestsKeepTheBlockAndMovesHandItOver)
{
    System::AlignedBuffer buffer;
    buffer.allocMemory(4 * megabyte);
    void* block = buffer.data();
    // A block an earlier test freed may serve the request, so it can be larger than asked.
    const size_t capacity = buffer.capacity();
    EXPECT_GE(capacity, 4 * megabyte);
    buffer.allocMemory(2 * megabyte);
    EXPECT_EQ(buffer.data(), block);
    EXPECT_EQ(buffer.size(), 2 * megabyte);
    EXPECT_EQ(buffer.capacity(), capacity);
    System::AlignedBuffer moved(std::move(buffer));
    EXPECT_EQ(moved.data(), block);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0u);
}

TEST(AlignedBufferTest, ABorrowedBlockKeepsItsOwnerAndIsNeverFreedOrKept)
{
    // Frame-sized: a borrowed block freed as an own one would be kept and handed to the next
    // request of its size, while its rows still belong to their owner.
    constexpr uint32_t bytes = 2 * megabyte - 64;
    struct Case {
        const char* what;
        uint32_t grownTo;
    };
    const Case cases[] = {{"dropped", 0}, {"grown", 2 * megabyte}};
    for (const Case& c : cases) {
        std::vector<uint8_t> rows(bytes);
        auto owner = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = owner;
        {
            System::AlignedBuffer buffer = System::AlignedBuffer::borrow(rows.data(), bytes, std::move(owner));
            System::AlignedBuffer moved(std::move(buffer));
            EXPECT_EQ(moved.data(), rows.data()) << c.what;
            EXPECT_EQ(moved.size(), bytes) << c.what;
            moved.allocMemory(megabyte);
            EXPECT_EQ(moved.data(), rows.data()) << c.what;
            EXPECT_FALSE(watch.expired()) << c.what;
            if (c.grownTo != 0) {
                moved.allocMemory(c.grownTo);
                EXPECT_NE(moved.data(), rows.data()) << c.what;
                EXPECT_TRUE(watch.expired()) << c.what;
            }
        }
        EXPECT_TRUE(watch.expired()) << c.what;
        System::AlignedBuffer next;
        next.allocMemory(bytes);
        EXPECT_NE(next.data(), rows.data()) << c.what;
    }
}

} // namespace
