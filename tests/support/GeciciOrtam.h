#pragma once
// A private world for one test: a temporary folder holding HOME, the XDG folders and the state
// folder (OMBREL_DURUM), with the once-computed paths and the environment snapshot reset, and the
// environment restored when it ends.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

class GeciciOrtam {
public:
    GeciciOrtam();
    ~GeciciOrtam();
    GeciciOrtam(const GeciciOrtam&) = delete;
    GeciciOrtam& operator=(const GeciciOrtam&) = delete;

    QString kok() const { return dizin_.path(); }                      // the temporary folder
    QString durum() const { return kok() + QStringLiteral("/durum"); } // OMBREL_DURUM
    QString ev() const { return kok() + QStringLiteral("/ev"); }       // HOME
    QString yol(const QString& goreli) const { return kok() + QLatin1Char('/') + goreli; }

    // Sets (or with none, removes) a variable for the rest of the test and resets the snapshots.
    void ayarla(const char* ad, const std::optional<QString>& deger);

    // Writes a file (creating folders) and gives its path.
    QString dosya(const QString& goreli, const QByteArray& icerik) const;

private:
    QTemporaryDir dizin_;
    QHash<QByteArray, std::optional<QByteArray>> eski_;
};

// The lines of a layout log file (as OMBREL_DUZEN_GUNLUGU names it) without their time stamps, in
// order; none when the file is missing.
QStringList duzenSatirlari(const QString& yol);
