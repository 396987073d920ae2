#pragma once

#include <QHash>

#include <iterator>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace KeltoManager::ArtNet {

// Entries waiting per destination, taken in turns: every destination with something waiting
// gives one entry before any gives a second, so a destination with thousands waiting (a node
// that has gone silent) holds at most its share. First in, first out for each destination.
template <class Key, class Value>
class RoundRobinQueue {
    using Entries = std::list<Value>;

public:
    // Names a waiting entry until it is taken or removed.
    struct Handle {
        Key key;
        typename Entries::iterator entry;
    };

    Handle push(const Key& key, Value value)
    {
        auto found = waiting.find(key);
        if (found == waiting.end()) {
            found = waiting.emplace(key, Destination{}).first;
            found->second.turn = turns.insert(turns.end(), key);
        }
        Entries& entries = found->second.entries;
        entries.push_back(std::move(value));
        ++count;
        return Handle{ key, std::prev(entries.end()) };
    }

    // The first entry of the destination whose turn it is, taken off the queue.
    std::optional<Value> takeNext()
    {
        if (turns.empty())
            return std::nullopt;
        const auto found = waiting.find(turns.front());
        Entries& entries = found->second.entries;
        std::optional<Value> next(std::move(entries.front()));
        entries.pop_front();
        --count;
        if (entries.empty())
            forget(found);
        else
            turns.splice(turns.end(), turns, turns.begin());
        return next;
    }

    void remove(const Handle& handle)
    {
        const auto found = waiting.find(handle.key);
        found->second.entries.erase(handle.entry);
        --count;
        if (found->second.entries.empty())
            forget(found);
    }

    int size() const { return count; }
    bool empty() const { return count == 0; }

private:
    struct Destination {
        Entries entries;
        typename std::list<Key>::iterator turn;
    };
    struct Hash {
        size_t operator()(const Key& key) const { return qHash(key); }
    };
    using Map = std::unordered_map<Key, Destination, Hash>;

    void forget(typename Map::iterator found)
    {
        turns.erase(found->second.turn);
        waiting.erase(found);
    }

    // Element addresses stay put as the map grows, so handles stay valid.
    Map waiting;
    // Destinations with entries waiting; the first one's turn is next.
    std::list<Key> turns;
    int count = 0;
};

} // namespace KeltoManager::ArtNet
