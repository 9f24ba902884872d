#pragma once
// TObjectList: a list that owns its items.
#include "platform/rtl/Exceptions.h"
#include <QString>
#include <memory>
#include <typeinfo>
#include <vector>

namespace rtl {

[[noreturn]] void RaiseListIndexError(int index);

template <class T>
class TObjectList {
public:
    TObjectList() = default;
    TObjectList(const TObjectList &) = delete;
    TObjectList &operator=(const TObjectList &) = delete;
    TObjectList(TObjectList &&) = default;
    TObjectList &operator=(TObjectList &&) = default;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }

    // Takes ownership; returns the index.
    int Add(T *item) { m_items.emplace_back(item); return Count() - 1; }
    int Add(std::unique_ptr<T> item) { m_items.push_back(std::move(item)); return Count() - 1; }
    // Takes ownership even when the index is refused, so nothing leaks.
    void Insert(int index, T *item) { Insert(index, std::unique_ptr<T>(item)); }
    void Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0 || index > Count()) RaiseListIndexError(index);
        m_items.insert(m_items.begin() + index, std::move(item));
    }

    T *Items(int index) const { Check(index); return m_items[size_t(index)].get(); }
    T *operator[](int index) const { return Items(index); }
    T *First() const { return Items(0); }
    T *Last() const { return Items(Count() - 1); }

    int IndexOf(const T *item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_items[size_t(i)].get() == item) return i;
        return -1;
    }
    // Frees the item; returns its former index, -1 when absent.
    int Remove(const T *item)
    {
        const int i = IndexOf(item);
        if (i >= 0) Delete(i);
        return i;
    }
    void Delete(int index) { Check(index); m_items.erase(m_items.begin() + index); }
    // Hands the item over to the caller; nullptr when absent.
    std::unique_ptr<T> Extract(const T *item)
    {
        const int i = IndexOf(item);
        if (i < 0) return nullptr;
        std::unique_ptr<T> p = std::move(m_items[size_t(i)]);
        m_items.erase(m_items.begin() + i);
        return p;
    }
    void Clear() { m_items.clear(); }

    // Index of the first item from startAt that is a U (exactly U when exact).
    template <class U>
    int FindInstanceOf(bool exact = true, int startAt = 0) const
    {
        for (int i = startAt < 0 ? 0 : startAt; i < Count(); ++i) {
            T *p = m_items[size_t(i)].get();
            if (exact ? (typeid(*p) == typeid(U)) : (dynamic_cast<U *>(p) != nullptr)) return i;
        }
        return -1;
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    void Check(int index) const { if (index < 0 || index >= Count()) RaiseListIndexError(index); }
    std::vector<std::unique_ptr<T>> m_items;
};

} // namespace rtl
