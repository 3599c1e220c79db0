// The pre-load cache: single-flight loads, reservations, budgets and stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "render/CacheKey.h"
#include "render/PreLoadCache.h"

namespace {

using Key = Cache::MediaCacheKey;
using Cache_ = System::PreLoadCache<Key, int, Cache::MediaCacheKeyHash>;

TEST(LruCache, BudgetAndOrder) {
    System::LruCache<Key, int, Cache::MediaCacheKeyHash> store;
    store.setLimit(30);
    for (int i = 0; i < 3; ++i) store.put({L"k", i}, std::make_shared<int>(i), 10);
    store.find({L"k", 0});  // 1 is now the least recently used
    store.put({L"k", 3}, std::make_shared<int>(3), 10);
    EXPECT_FALSE(store.contains({L"k", 1}));
    EXPECT_EQ(store.total(), 30u);
    store.setLimit(10);  // lowering trims from the old end at once
    EXPECT_TRUE(store.contains({L"k", 3}));
    EXPECT_EQ(store.count(), 1u);
    store.put({L"big", 0}, std::make_shared<int>(9), 11);  // larger than the whole budget
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(store.total(), 0u);
}

TEST(PreLoadCache, ConcurrentGetsOfOneKeyLoadOnce) {
    Cache_ cache(1000, 16);
    std::atomic<int> loads{0};
    Key key{L"a", 1};
    auto loader = [&] {
        ++loads;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cache.put(key, std::make_shared<int>(42), 1);
    };
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<int>> got(8);
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { got[size_t(i)] = cache.get(key, loader); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(loads, 1);
    for (auto& v : got) {
        ASSERT_TRUE(v);
        EXPECT_EQ(v.get(), got[0].get());
    }
}

TEST(PreLoadCache, FailedAndOversizeLoads) {
    Cache_ cache(10, 16);
    Key key{L"b", 0};
    int calls = 0;
    // A throwing loader wakes its waiter with empty; the next get loads again.
    EXPECT_EQ(cache.get(key, [&] { ++calls; throw std::runtime_error("x"); }), nullptr);
    EXPECT_EQ(cache.get(key, [&] { ++calls; }), nullptr);
    EXPECT_EQ(calls, 2);
    // A value larger than the budget reaches its waiter but is not kept.
    auto v = cache.get(key, [&] { cache.put(key, std::make_shared<int>(5), 11); });
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, 5);
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.pendingCount(), 0u);
}

TEST(PreLoadCache, ReservationWithoutProducerIsNeverWaitedOn) {
    Cache_ cache(100, 16);
    Key key{L"*5", 60};
    EXPECT_EQ(cache.get(key), nullptr);  // reserves the key, returns at once
    EXPECT_EQ(cache.get(key), nullptr);  // still no producer: no wait
    // A later pre-load takes the reservation over and loads.
    std::atomic<bool> ran{false};
    cache.preLoad(key, [&] { ran = true; cache.put(key, std::make_shared<int>(7), 1); });
    auto v = cache.get(key);
    EXPECT_TRUE(ran);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, 7);
    // A claimed key is waited on until its producer delivers.
    Key other{L"*5", 61};
    ASSERT_TRUE(cache.claim(other));
    EXPECT_FALSE(cache.claim(other));
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cache.put(other, std::make_shared<int>(8), 1);
    });
    auto w = cache.get(other);
    producer.join();
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, 8);
}

TEST(PreLoadCache, StopWakesEveryWaiter) {
    Cache_ cache(100, 16);
    Sync::Event release;
    cache.preLoad({L"block", 0}, [&] { release.wait(); });  // keeps the loader busy
    Key key{L"c", 0};
    ASSERT_TRUE(cache.claim(key));
    std::atomic<int> woke{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&] { if (!cache.get(key, [&] {})) ++woke; });
    threads.emplace_back([&] { if (!cache.get({L"d", 0}, [] {})) ++woke; });  // queued behind the busy loader
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::thread stopper([&] { cache.stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set();
    stopper.join();
    for (auto& t : threads) t.join();
    EXPECT_EQ(woke, 4);
    EXPECT_EQ(cache.get({L"e", 0}, [] {}), nullptr);  // after stop nothing waits
}

TEST(PreLoadCache, PreLoadOfStoredKeyQueuesNothing) {
    Cache_ cache(100, 16);
    cache.put({L"x", 0}, std::make_shared<int>(1), 1);
    bool called = false;
    cache.preLoad({L"x", 0}, [&] { called = true; });
    cache.clear();  // waits for the loader
    EXPECT_FALSE(called);
}

TEST(CacheKey, HashMixesNameAndNumber) {
    Cache::MediaCacheKeyHash hash;
    int64_t n = 3;
    uint64_t expected = System::fnv1a(&n, 8) ^ System::fnv1a(L"ab", 4);
    EXPECT_EQ(hash({L"ab", 3}), size_t(expected));
}

}  // namespace
