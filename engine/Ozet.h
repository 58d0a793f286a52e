#pragma once
// The change summary of a backup's dry run ("is/ozet.json"): files and folders deleted since the last
// copy, new and changed files, the bytes still to copy, and whether the deletions pass the user's
// thresholds. The window process reads it to ask the user; the flow sizes the copy's room from it.
// Written and read back through this file.

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

// One file deleted since the last copy, as kept in that copy.
struct SilinenDosya {
    qint64 i = 0;     // position in the summary's sorted list; the decision names files by it
    QString yol;      // path inside a dated copy: the source's folder name, "/", the relative path
    double boy = 0;   // size in bytes in the last copy; 0 when unreadable
    double zaman = 0; // modification time, whole seconds since 1970 UTC; 0 when unreadable

    bool operator==(const SilinenDosya&) const = default;
    // All four keys required.
    static std::optional<SilinenDosya> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
};

// A folder under which many files were deleted.
struct EnCok {
    QString klasor;  // at most the first four components of the deleted files' folder path
    qint64 adet = 0; // number of deleted files counted under it
    double boy = 0;  // their total size in bytes

    bool operator==(const EnCok&) const = default;
    // All three keys required.
    static std::optional<EnCok> fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
};

struct Ozet {
    std::vector<SilinenDosya> silinen; // sorted by yol
    QStringList silinenKlasor;         // deleted folders, name + "/" + path, no trailing "/"
    double silinenBayt = 0;
    qint64 yeni = 0;
    qint64 degisen = 0;
    double aktarilacakBayt = 0;      // room the new and changed files need: a sparse file's data only
    std::optional<double> hazirBayt; // already present in the unfinished copy; none when nothing was
    qint64 oge = 0;                  // itemized entries that are not deletions
    std::vector<EnCok> enCok;        // at most five
    bool esik = false;               // the deletions pass a user threshold
    std::optional<QString> sonYedek; // the newest of the copies the dry runs compared with
    bool elle = false;               // the run was started by hand
    // Per source name in a copy, the copy its dry run compared with (Kopyalar::tabanlar): a deleted
    // file is kept there. Empty in a summary of an older version, which compared every source with
    // `sonYedek`.
    std::map<QString, QString> tabanlar;

    Ozet() = default;
    Ozet(std::vector<SilinenDosya> silinen, QStringList silinenKlasor, double silinenBayt, qint64 yeni,
         qint64 degisen, double aktarilacakBayt, std::optional<double> hazirBayt, qint64 oge,
         std::vector<EnCok> enCok, bool esik, std::optional<QString> sonYedek, bool elle);

    bool operator==(const Ozet&) const = default;
    // Every key required except "hazirBayt", "sonYedek" and "tabanlar"; a missing key or a wrong type
    // gives none.
    static std::optional<Ozet> fromJson(const QJsonValue& v);
    // Absent optionals are left out.
    QJsonValue toJson() const;

    // The work folder's "ozet.json": the engine writes it after the dry runs, the window reads it to
    // ask the user.
    static QString yol();
    // Writes the summary atomically, creating the work folder; the error's text on failure, and then
    // the previous file is whole.
    [[nodiscard]] std::optional<QString> yaz() const;
    // The stored summary, or none when the file is missing or does not decode.
    static std::optional<Ozet> oku();

    // Whether `dosya` deleted files of `bayt` bytes pass the thresholds: strictly more files than
    // `esikDosya` or strictly more bytes than `esikBayt`.
    static bool esigiGecer(qint64 dosya, double bayt, qint64 esikDosya, double esikBayt);

    // The dated copy that keeps the deleted file at `yol` ("<source name>/<path>"): the copy its
    // source's dry run compared with; none when no copy held that source.
    std::optional<QString> kopyasi(const QString& yol) const;
};
