// Tables of the objects the core keeps for its process, each behind a 32-bit handle. A
// handle's top four bits say its kind, so a handle of one kind never names an object of
// another.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vlcore {

enum class HandleKind : uint32_t {
    Memory = 1,
    Database = 2,
    Note = 3,
    IdTable = 4,
    Queue = 5,
    Builder = 6,
    DbList = 7,
    File = 8,
    Creation = 9,
    IdContext = 10,
    Collection = 11,
    FormulaContext = 12,
};

template <typename T>
class ObjectTable {
  public:
    explicit ObjectTable(HandleKind kind) : kind_(static_cast<uint32_t>(kind)) {}

    uint32_t Add(std::shared_ptr<T> object) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (;;) {
            next_ = (next_ + 1) & 0x0FFFFFFFu;
            if (next_ == 0) continue;
            uint32_t handle = (kind_ << 28) | next_;
            if (objects_.count(handle) != 0) continue;
            objects_.emplace(handle, std::move(object));
            return handle;
        }
    }
    std::shared_ptr<T> Get(uint32_t handle) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> Remove(uint32_t handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = objects_.find(handle);
        if (it == objects_.end()) return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        objects_.erase(it);
        return object;
    }
    template <typename F>
    void ForEach(F f) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [handle, object] : objects_)
            f(handle, object);
    }
    size_t Size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return objects_.size();
    }

  private:
    uint32_t kind_;
    mutable std::mutex mutex_;
    uint32_t next_ = 0;
    std::unordered_map<uint32_t, std::shared_ptr<T>> objects_;
};

}  // namespace vlcore
