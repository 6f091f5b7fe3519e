// The list classes of the scheduler's queues: a node, and a list of nodes that deletes the
// nodes it still holds when it goes. Objects of these classes live in the core's plain blocks.
// Only the Manager's one thread uses them; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace skdr {

// Objects allocated from and given back to the core's plain blocks.
class CoreObject {
  public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

class SkdrList;

class SkdrListNode : public CoreObject {
  public:
    SkdrListNode() = default;
    // A node still in a list leaves it.
    virtual ~SkdrListNode();
    SkdrListNode(const SkdrListNode&) = delete;
    SkdrListNode& operator=(const SkdrListNode&) = delete;

    SkdrListNode* next() const { return next_; }
    SkdrListNode* previous() const { return previous_; }
    SkdrList* list() const { return list_; }

  private:
    friend class SkdrList;
    SkdrListNode* next_ = nullptr;
    SkdrListNode* previous_ = nullptr;
    SkdrList* list_ = nullptr;
};

class SkdrList : public CoreObject {
  public:
    SkdrList() = default;
    virtual ~SkdrList();
    SkdrList(const SkdrList&) = delete;
    SkdrList& operator=(const SkdrList&) = delete;

    SkdrListNode* first() const { return first_; }
    SkdrListNode* last() const { return last_; }
    uint32_t count() const { return count_; }

    void Append(SkdrListNode* node);
    void InsertBefore(SkdrListNode* node, SkdrListNode* before);  // before null: append
    void InsertAfter(SkdrListNode* node, SkdrListNode* after);    // after null: put at front
    void PutFront(SkdrListNode* node);
    // Removes the node (which must be in this list); its links are cleared.
    void Remove(SkdrListNode* node);
    // Deletes every node.
    void Clear();

  private:
    SkdrListNode* first_ = nullptr;
    SkdrListNode* last_ = nullptr;
    uint32_t count_ = 0;
};

}  // namespace skdr
