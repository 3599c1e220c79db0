/*
 * Keeps entries in a list ordered from most to least recently used, with a hash map from each key
 * to its list node. Callers state each entry's size, and entries leave from the back while the sum
 * exceeds the limit. List, map and sum must change together. The limit starts at 0, so an entry of
 * non-zero size stays only after setLimit has raised it.
 */
#pragma once
// A byte-budgeted least-recently-used store of shared values. Callers hold their own mutex.
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace System {

template <class Key, class Value, class Hash = std::hash<Key>>
class LruCache {
public:
    std::shared_ptr<Value> find(const Key& key) {
        auto it = map_.find(key);
        if (it == map_.end()) return {};
        // Moving the node leaves list iterators valid, so the map needs no update.
        list_.splice(list_.begin(), list_, it->second);
        return it->second->value;
    }
    bool contains(const Key& key) const { return map_.count(key) != 0; }

    void put(const Key& key, std::shared_ptr<Value> value, uint64_t size) {
        if (auto it = map_.find(key); it != map_.end()) {
            total_ -= it->second->size;
            list_.erase(it->second);
            map_.erase(it);
        }
        list_.push_front({size, std::move(value), key});
        map_.emplace(key, list_.begin());
        total_ += size;
        // An entry larger than the limit pushes out everything, itself last: with limit 100,
        // adding 120 to a stored 60 leaves nothing.
        trim();
    }
    void setLimit(uint64_t bytes) {
        limit_ = bytes;
        trim();
    }
    template <class Predicate>
    void removeIf(Predicate predicate) {
        for (auto it = list_.begin(); it != list_.end();) {
            if (predicate(it->key)) {
                total_ -= it->size;
                // The key is read from the node, so the map entry goes before the node.
                map_.erase(it->key);
                it = list_.erase(it);
            } else {
                ++it;
            }
        }
    }
    void trim() {
        while (total_ > limit_ && !list_.empty()) {
            total_ -= list_.back().size;
            map_.erase(list_.back().key);
            list_.pop_back();
        }
    }
    void clear() {
        map_.clear();
        list_.clear();
        total_ = 0;
    }

    uint64_t limit() const { return limit_; }
    uint64_t total() const { return total_; }
    size_t count() const { return list_.size(); }

private:
    struct Entry {
        uint64_t size;
        std::shared_ptr<Value> value;
        Key key;
    };
    std::list<Entry> list_;
    std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> map_;
    uint64_t limit_ = 0;
    uint64_t total_ = 0;
};

}  // namespace System
