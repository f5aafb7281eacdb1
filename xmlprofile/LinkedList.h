// CLinkedList: a circular doubly linked list of element pointers with a sentinel node.
#pragma once

// The list's user owns the elements: RemoveAt deletes one, while destroying
// the list frees only its nodes. Copies share the nodes through a use count.
template <typename T> class CLinkedList
{
  public:
    struct Node
    {
        T* element;
        Node* next;
        Node* prev;
    };

    CLinkedList() : m_sentinel(new Node{nullptr, nullptr, nullptr}), m_useCount(new int(1))
    {
        m_sentinel->next = m_sentinel;
        m_sentinel->prev = m_sentinel;
    }

    CLinkedList(const CLinkedList& other) : m_sentinel(other.m_sentinel), m_useCount(other.m_useCount)
    {
        ++*m_useCount;
    }

    CLinkedList& operator=(const CLinkedList&) = delete;

    ~CLinkedList()
    {
        if (--*m_useCount > 0)
            return;
        for (Node* node = m_sentinel->next; node != m_sentinel;)
        {
            Node* next = node->next;
            delete node;
            node = next;
        }
        delete m_sentinel;
        delete m_useCount;
    }

    // Appends a node after the last one and returns it.
    Node* AddTail(T* element)
    {
        Node* node = new Node{element, m_sentinel, m_sentinel->prev};
        m_sentinel->prev->next = node;
        m_sentinel->prev = node;
        return node;
    }

    // Iteration: from GetFirst while !IsEnd, stepping with GetNext.
    Node* GetFirst() const { return m_sentinel->next; }
    Node* GetLast() const { return m_sentinel->prev; }
    static Node* GetNext(Node* node) { return node->next; }
    static T* GetAt(Node* node) { return node->element; }
    static bool IsEnd(Node* node) { return node == nullptr || node->element == nullptr; }
    bool IsEmpty() const { return m_sentinel->next == m_sentinel; }

    // Deletes the node's element, unlinks and frees the node; returns the following node.
    Node* RemoveAt(Node* node)
    {
        if (node == nullptr || node == m_sentinel)
            return m_sentinel;
        Node* next = node->next;
        delete Detach(node);
        return next;
    }

    // Unlinks and frees the node and hands its element to the caller.
    T* Detach(Node* node)
    {
        if (node == nullptr || node == m_sentinel)
            return nullptr;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        T* element = node->element;
        delete node;
        return element;
    }

  private:
    Node* m_sentinel;
    int* m_useCount;
};
