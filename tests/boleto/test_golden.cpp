// The engine's outputs against golden files written before any change of
// how it works: barcodes, lines and printed texts of every bank, BR Codes,
// CNAB remittances and returns (see golden/Saidas.h). A difference names the
// file and its first differing line.
#include "golden/Saidas.h"

#include "platform/rtl/Clock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SaidasDouradas, EveryOutputIsByteIdentical)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    rtl::ClockOverride relogio(rtl::EncodeDate(2025, 2, 20) + 0.5);
    const QDir douradas(QStringLiteral(MODULE_SOURCE_DIR "/tests/boleto/golden/saidas"));
    for (const auto &[nome, texto] : saidas::Todas(QDir(pasta.path()))) {
        QFile f(douradas.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
        const QByteArray esperado = f.readAll();
        if (esperado == texto) continue;
        const QList<QByteArray> a = esperado.split('\n'), b = texto.split('\n');
        qsizetype linha = 0;
        while (linha < a.size() && linha < b.size() && a[linha] == b[linha]) ++linha;
        ADD_FAILURE() << nome.toStdString() << " differs at line " << linha + 1 << ":\n  golden: "
                      << (linha < a.size() ? a[linha].toStdString() : "(end)") << "\n  now:    "
                      << (linha < b.size() ? b[linha].toStdString() : "(end)");
    }
}
