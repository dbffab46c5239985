/*
 * Keeps a doubly linked list of pointers it does not own, plus a remembered node (the cursor) and
 * its index. Seek starts each walk from the nearest of head, tail and cursor, then stores the node
 * it reaches as the new cursor. Indexed reads, RemoveAt and Remove all go through Seek, so
 * stepping through indices in order costs one link per access. RemoveAt moves the cursor to the
 * removed node's predecessor. Clear, which the destructor also runs, frees every node and resets
 * the cursor.
 */
#include "core/LinkedList.h"

#include <cstdlib>

static const char* const kTooLarge = "Given index was too large.";

LinkedList::~LinkedList() { Clear(); }

LinkedList::Node* LinkedList::Seek(int index)
{
    if (index < 0 || index >= count_)
        throw std::out_of_range(kTooLarge);
    // Start from whichever known node is nearest: the first, the last or the one used last.
    Node* node = head_;
    int at = 0;
    // Example: count 10, index 7 gives 10-1-7 = 2 < 7, so the walk starts at the tail (at 9); a
    // cursor at 6 is nearer (1 < 2) and is used instead.
    if (count_ - 1 - index < index) {
        node = tail_;
        at = count_ - 1;
    }
    if (cursor_ && std::abs(cursorIndex_ - index) < std::abs(at - index)) {
        node = cursor_;
        at = cursorIndex_;
    }
    for (; node && at < index; ++at)
        node = node->next;
    for (; node && at > index; --at)
        node = node->prev;
    if (!node)
        throw std::out_of_range(kTooLarge);
    cursor_ = node;
    cursorIndex_ = index;
    return node;
}

void* LinkedList::operator[](int index)
{
    return Seek(index)->data;
}

void LinkedList::PushBack(void* data)
{
    Node* added = new Node{data, nullptr, tail_};
    if (!head_)
        head_ = added;
    else
        tail_->next = added;
    tail_ = added;
    ++count_;
}

void* LinkedList::RemoveAt(int index)
{
    Node* node = Seek(index);
    if (node->prev)
        node->prev->next = node->next;
    else
        head_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail_ = node->prev;
    // The remembered node becomes the one before the removed one (none when it was the first).
    cursor_ = node->prev;
    // After removing index 5 the cursor is the node at 4, so a following Seek(5) takes one step to
    // the node that moved into the removed slot; removing index 0 leaves no cursor.
    cursorIndex_ = cursor_ ? index - 1 : -1;
    void* data = node->data;
    delete node;
    --count_;
    return data;
}

bool LinkedList::Remove(void* data)
{
    const int index = IndexOf(data);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

int LinkedList::IndexOf(const void* data) const
{
    int at = 0;
    for (Node* node = head_; node; node = node->next, ++at)
        if (node->data == data)
            return at;
    return -1;
}

void LinkedList::Clear()
{
    while (head_) {
        Node* next = head_->next;
        delete head_;
        head_ = next;
    }
    tail_ = nullptr;
    count_ = 0;
    cursor_ = nullptr;
    cursorIndex_ = -1;
}
