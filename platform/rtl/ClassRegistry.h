#pragma once
// A registry of classes by name, filled once at start-up, so a class can be
// found from a name built at run time ("TboBanco" + code).
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace rtl {

template <class Base>
class TClassRegistry {
public:
    using Factory = std::function<std::unique_ptr<Base>()>;

    // Replaces an earlier registration of the same name.
    void RegisterClass(const QString &name, Factory factory) { m_classes.insert(name.toUpper(), {name, std::move(factory)}); }
    template <class T>
    void RegisterClass(const QString &name) { RegisterClass(name, [] { return std::unique_ptr<Base>(new T()); }); }
    void UnregisterClass(const QString &name) { m_classes.remove(name.toUpper()); }

    // Case-insensitive, as the platform's class names are.
    bool IsRegistered(const QString &name) const { return m_classes.contains(name.toUpper()); }
    // nullptr when the name is not registered.
    std::unique_ptr<Base> Create(const QString &name) const
    {
        auto it = m_classes.constFind(name.toUpper());
        return it == m_classes.constEnd() ? nullptr : it->factory();
    }
    QStringList ClassNames() const
    {
        QStringList names;
        for (const auto &e : m_classes) names << e.name;
        names.sort();
        return names;
    }
    int Count() const { return int(m_classes.size()); }

private:
    struct Entry { QString name; Factory factory; };
    QHash<QString, Entry> m_classes;
};

} // namespace rtl
