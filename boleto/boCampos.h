#pragma once
// Compact storage for the fields of the engine's data model. A collection
// file holds its titles by the hundred thousand, and a title has well over a
// hundred text fields of which a handful are ever filled: a text field costs
// one pointer and nothing while empty, and the blocks of a title that many
// titles share (the beneficiary, the payer) or few use (PIX data, the
// guarantor) are held once, behind one pointer, and copied when changed.
#include <QString>
#include <QStringBuilder>
#include <QStringView>
#include <cstring>
#include <utility>

namespace bo {

// A text field: the characters in one block of Qt's own string data, shared
// by every copy and by the QStrings read from it, so reading a field or
// copying it allocates nothing. Empty texts hold no block (a field set to ""
// reads back as a null QString).
class TTexto {
public:
    TTexto() noexcept = default;
    TTexto(QStringView Texto) : d(Criar(Texto)) {}
    TTexto(const QString &Texto) : d(Criar(Texto)) {}
    TTexto(QLatin1StringView Texto) : TTexto(QString(Texto)) {}
    TTexto(const char *Utf8) : TTexto(QString::fromUtf8(Utf8)) {}
    TTexto(const TTexto &Outro) noexcept : d(Outro.d)
    {
        if (d) d->ref();
    }
    TTexto(TTexto &&Outro) noexcept : d(std::exchange(Outro.d, nullptr)) {}
    ~TTexto() { Soltar(); }

    TTexto &operator=(const TTexto &Outro) noexcept
    {
        TTexto(Outro).Trocar(*this);
        return *this;
    }
    TTexto &operator=(TTexto &&Outro) noexcept
    {
        TTexto(std::move(Outro)).Trocar(*this);
        return *this;
    }
    TTexto &operator=(const QString &Texto) { return *this = TTexto(Texto); }
    TTexto &operator=(QStringView Texto) { return *this = TTexto(Texto); }
    TTexto &operator=(QLatin1StringView Texto) { return *this = TTexto(Texto); }
    TTexto &operator=(const char *Utf8) { return *this = TTexto(Utf8); }

    // A QString over the same block: no copy.
    operator QString() const { return toString(); }
    QString toString() const
    {
        if (!d) return QString();
        d->ref();
        return QString(QString::DataPointer(d, Dados(), size()));
    }
    operator QStringView() const noexcept { return Vista(); }
    QStringView Vista() const noexcept { return d ? QStringView(Dados(), size()) : QStringView(); }

    bool isEmpty() const noexcept { return !d; }
    qsizetype size() const noexcept { return d ? d->constAllocatedCapacity() : 0; }
    qsizetype length() const noexcept { return size(); }
    void clear() noexcept { TTexto().Trocar(*this); }

    friend bool operator==(const TTexto &a, const TTexto &b) noexcept { return a.d == b.d || a.Vista() == b.Vista(); }
    friend bool operator==(const TTexto &a, const QString &b) noexcept { return a.Vista() == QStringView(b); }
    friend bool operator==(const TTexto &a, QStringView b) noexcept { return a.Vista() == b; }
    friend bool operator==(const TTexto &a, QLatin1StringView b) noexcept { return a.Vista() == b; }
    friend bool operator==(const TTexto &a, const char *b) { return a.Vista() == QString::fromUtf8(b); }

private:
    using Dado = QTypedArrayData<char16_t>;

    // A block of exactly the text's length, which its capacity tells.
    static Dado *Criar(QStringView Texto);
    static char16_t *Dados(Dado *Bloco) noexcept { return Dado::dataStart(Bloco, alignof(Dado::AlignmentDummy)); }
    char16_t *Dados() const noexcept { return Dados(d); }
    void Soltar() noexcept
    {
        if (d && !d->deref()) Dado::deallocate(d);
    }
    void Trocar(TTexto &Outro) noexcept { std::swap(d, Outro.d); }

    Dado *d = nullptr;
};

// A block of fields held behind one pointer: absent until written, shared
// by copies, copied on the first write while shared. Reading through a
// const path never copies; reading an absent block sees the block's
// defaults.
template <class T>
class TBloco {
public:
    TBloco() noexcept = default;
    TBloco(const TBloco &Outro) noexcept : d(Outro.d)
    {
        if (d) d->ref.ref();
    }
    ~TBloco() { Soltar(); }
    TBloco &operator=(const TBloco &Outro) noexcept
    {
        if (Outro.d) Outro.d->ref.ref();
        Soltar();
        d = Outro.d;
        return *this;
    }

    const T *operator->() const noexcept { return &**this; }
    const T &operator*() const noexcept { return d ? d->Dados : Padrao(); }
    T *operator->() { return &Editar(); }
    T &operator*() { return Editar(); }
    // The block to write into, this holder's own.
    T &Editar()
    {
        if (!d) {
            d = new TNo();
        } else if (d->ref.loadRelaxed() != 1) {
            TNo *copia = new TNo(d->Dados);
            Soltar();
            d = copia;
        }
        return d->Dados;
    }
    bool Existe() const noexcept { return d; }

    // The block that ends up as the given one, shared instead of held
    // twice; the defaults need no block at all.
    void Adotar(T &&Valor)
    {
        if (d && d->ref.loadRelaxed() == 1) {
            d->Dados = std::move(Valor);
        } else {
            TNo *novo = new TNo(std::move(Valor));
            Soltar();
            d = novo;
        }
    }
    // Shares the other's block when the two hold the same fields.
    void Unificar(const TBloco &Outro)
    {
        if (d == Outro.d) return;
        if (**this == *Outro) *this = Outro;
    }
    // The block's own Assign from the other's, held shared when the result
    // is the other's block field for field.
    void Atribuir(const TBloco &Origem)
    {
        if (d == Origem.d) return;
        T resultado = **this;
        resultado.Assign(*Origem);
        if (resultado == *Origem) {
            *this = Origem;
        } else {
            Adotar(std::move(resultado));
        }
    }

private:
    struct TNo {
        TNo() = default;
        explicit TNo(const T &ADados) : Dados(ADados) {}
        explicit TNo(T &&ADados) : Dados(std::move(ADados)) {}
        QAtomicInt ref = 1;
        T Dados;
    };
    static const T &Padrao()
    {
        static const T padrao;
        return padrao;
    }
    void Soltar() noexcept
    {
        if (d && !d->ref.deref()) delete d;
        d = nullptr;
    }

    TNo *d = nullptr;
};

} // namespace bo

// A text field joins texts built with "+" or "%" as a QString would.
template <>
struct QConcatenable<bo::TTexto> : private QAbstractConcatenable {
    using type = bo::TTexto;
    using ConvertTo = QString;
    enum { ExactSize = true };
    static qsizetype size(const bo::TTexto &t) { return t.size(); }
    static void appendTo(const bo::TTexto &t, QChar *&out)
    {
        const QStringView v = t.Vista();
        if (!v.isEmpty()) std::memcpy(static_cast<void *>(out), v.data(), size_t(v.size()) * sizeof(QChar));
        out += v.size();
    }
};
