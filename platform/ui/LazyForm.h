#pragma once
// A screen's global form variable whose form is made the first time it is
// used, not with the screen that owns it: a browse need not build its
// editor, with every grid on it, before its own first paint. Every use that
// reads the form makes it; Made() only looks.
#include <QObject>
#include <QPointer>

#include <functional>

namespace ui {

template <class T>
class TLazyForm {
public:
    TLazyForm() = default;
    TLazyForm(const TLazyForm &) = delete;
    TLazyForm &operator=(const TLazyForm &) = delete;

    TLazyForm &operator=(T *form)
    {
        m_form = form;
        return *this;
    }
    // How the form is made while `owner` lives; the last owner to ask wins.
    void MakeWith(QObject *owner, std::function<T *()> make)
    {
        m_owner = owner;
        m_make = std::move(make);
    }
    // The owner goes: nothing makes the form any more.
    void Forget(QObject *owner)
    {
        if (m_owner.data() != owner)
            return;
        m_owner = nullptr;
        m_make = nullptr;
    }
    T *Made() const { return m_form.data(); }
    T *Get() const
    {
        // While it is being made the form is not there yet, as when its
        // owner assigned it only once made.
        if (!m_form && m_make && m_owner && !m_making) {
            m_making = true;
            struct Done {
                bool &flag;
                ~Done() { flag = false; }
            } done{m_making};
            T *made = m_make();
            if (!m_form)
                m_form = made;
        }
        return m_form.data();
    }
    operator T *() const { return Get(); }
    T *operator->() const { return Get(); }
    T &operator*() const { return *Get(); }

private:
    // A form deleted by its parent is no longer there.
    // Reading the form makes it: these change under a const use.
    mutable QPointer<T> m_form;
    QPointer<QObject> m_owner;
    std::function<T *()> m_make;
    mutable bool m_making = false;
};

} // namespace ui
