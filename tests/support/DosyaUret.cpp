/*
 * Fills files with random data and looks for non-empty files in a tree.
 */
#include "tests/support/DosyaUret.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace DosyaUret {

bool rastgele(const QString& yol, int mib) {
    QDir().mkpath(QFileInfo(yol).path());
    QFile f(yol);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << yol.toStdString();
        return false;
    }
    // One buffer of 1 MiB serves the whole file, so memory use does not grow with `mib`; 0 leaves
    // an empty file.
    QByteArray parca(1 << 20, '\0');
    for (int i = 0; i < mib; ++i) {
        // Refilled for every MiB (262144 words of 4 bytes), as a repeated block would deduplicate.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(parca.data()), parca.size() / 4);
        if (f.write(parca) != parca.size()) {
            ADD_FAILURE() << "short write to " << yol.toStdString();
            return false;
        }
    }
    return true;
}

bool doluVar(const QString& klasor) {
    QDirIterator it(klasor, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (QFileInfo(it.next()).size() > 0) return true;
    return false;
}

} // namespace DosyaUret
