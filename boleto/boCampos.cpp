#include "boleto/boCampos.h"

namespace bo {

// Qt allocates the block as for any string of that length (the capacity is
// the length, the terminating zero beyond it); the field keeps the block
// when the string goes.
TTexto::Dado *TTexto::Criar(QStringView Texto)
{
    const qsizetype n = Texto.size();
    if (n == 0) return nullptr;
    QString texto(n, Qt::Uninitialized);
    std::memcpy(static_cast<void *>(texto.data()), Texto.utf16(), size_t(n) * sizeof(char16_t));
    Dado *d = texto.data_ptr().d_ptr();
    Q_ASSERT(d && d->constAllocatedCapacity() == n && texto.constData() == reinterpret_cast<const QChar *>(Dados(d)));
    d->ref();
    return d;
}

} // namespace bo
