#include "engine/work_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using vellumark::WorkQueue;

TEST(WorkQueue, TakersShareEveryItemOnceAndEndWhenItIsClosed) {
    constexpr int ITEMS = 2000;
    constexpr int TAKERS = 4;
    WorkQueue<int> queue;
    std::vector<std::vector<int>> taken(TAKERS);
    std::vector<std::thread> takers;
    for (int t = 0; t < TAKERS; ++t)
        takers.emplace_back([&queue, &mine = taken[t]] {
            while (auto item = queue.take())
                mine.push_back(*item);
        });
    for (int n = 0; n < ITEMS; ++n)
        queue.push(n);
    queue.close();
    for (std::thread& taker : takers)
        taker.join();

    std::vector<int> all;
    for (const std::vector<int>& mine : taken) {
        EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end())) << "each taker gets them in order";
        all.insert(all.end(), mine.begin(), mine.end());
    }
    std::sort(all.begin(), all.end());
    std::vector<int> expected(ITEMS);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(all, expected);
}

TEST(WorkQueue, AClosedQueueGivesWhatItHoldsThenNothing) {
    WorkQueue<std::string> queue;
    queue.push("a");
    queue.push("b");
    queue.close();
    queue.close();
    EXPECT_EQ(queue.take(), "a");
    EXPECT_EQ(queue.take(), "b");
    EXPECT_EQ(queue.take(), std::nullopt);
    EXPECT_EQ(queue.take(), std::nullopt);
}
