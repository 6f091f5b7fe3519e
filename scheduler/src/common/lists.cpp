/*
 * Links nodes into doubly linked lists that own them. The insertions all end in InsertBefore, and
 * each node knows its list, so it can be moved or deleted without naming the list it is in.
 */
#include "common/lists.h"

#include "vlcore/memory.h"

namespace skdr {

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers must test for it.
void* CoreObject::operator new(size_t size) noexcept {
    return CoreAlloc(static_cast<uint32_t>(size));
}

void CoreObject::operator delete(void* block) noexcept {
    CoreFree(block);
}

SkdrListNode::~SkdrListNode() {
    if (list_ != nullptr) list_->Remove(this);
}

SkdrList::~SkdrList() {
    Clear();
}

void SkdrList::Append(SkdrListNode* node) {
    InsertBefore(node, nullptr);
}

void SkdrList::InsertBefore(SkdrListNode* node, SkdrListNode* before) {
    // Leaving the old list comes first: Remove clears the links set below, and when both lists are
    // the same it may change last_ or before's neighbour.
    if (node->list_ != nullptr) node->list_->Remove(node);
    node->list_ = this;
    node->next_ = before;
    node->previous_ = before != nullptr ? before->previous_ : last_;
    if (node->previous_ != nullptr)
        node->previous_->next_ = node;
    else
        first_ = node;
    if (before != nullptr)
        before->previous_ = node;
    else
        last_ = node;
    ++count_;
}

void SkdrList::InsertAfter(SkdrListNode* node, SkdrListNode* after) {
    InsertBefore(node, after != nullptr ? after->next_ : first_);
}

void SkdrList::PutFront(SkdrListNode* node) {
    InsertBefore(node, first_);
}

void SkdrList::Remove(SkdrListNode* node) {
    // A node of another list, or of none, is left alone, which keeps count_ and the end pointers
    // right.
    if (node->list_ != this) return;
    if (node->previous_ != nullptr)
        node->previous_->next_ = node->next_;
    else
        first_ = node->next_;
    if (node->next_ != nullptr)
        node->next_->previous_ = node->previous_;
    else
        last_ = node->previous_;
    node->next_ = node->previous_ = nullptr;
    node->list_ = nullptr;
    --count_;
}

void SkdrList::Clear() {
    // The node's destructor calls Remove, which moves first_ on; that is what ends the loop.
    while (first_ != nullptr)
        delete first_;
}

}  // namespace skdr
