#pragma once
// One file or folder of one dated copy, as the restore browser shows it: its path relative to the
// copy's root (the selection key, the same text in every copy), its name, whether it is a folder,
// and its children, read once and kept for the node's life. Nodes are shared; the children's cache
// is read and written only on the thread that owns the tree (the window's main thread).

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Dugum final {
public:
    using Ptr = std::shared_ptr<Dugum>;

    // `id`: components separated by "/", the first the source folder's name in the copy.
    Dugum(QString id, QString kopya, bool klasor);
    // The same with the name given (the last component of `id`), as a listing has it at hand.
    Dugum(QString id, QString ad, QString kopya, bool klasor);

    const QString id;
    const QString ad; // the last component of `id`
    const bool klasor;
    const QString kopya;

    // The children: for a folder its listing (read on first use), none for a file.
    const std::optional<std::vector<Ptr>>& cocuklar();
    // Whether the children were read (or assigned) already; a file's always are.
    bool okundu() const { return okundu_; }
    // Takes children read elsewhere (by a worker), each with this node as its parent.
    void cocuklarAta(std::vector<Ptr> cocuklar);
    // The node whose children hold this one; none at the top level.
    Dugum* ust() const { return ust_; }
    // The position among its parent's children (or among the top level).
    int sira() const { return sira_; }
    void siraAta(int sira) { sira_ = sira; }

    // The entries of the folder `rel` of the dated copy `kopya` ("" is the copy's root): folders
    // first, then files, each kind in the order of a file manager (case-insensitive, runs of digits
    // by value); ".DS_Store" left out; a symbolic link is a file. Any failure (a name that is not a
    // dated copy, a path leaving the copy, a link on the way, a read error) gives an empty list.
    // Callable from any thread.
    static std::vector<Ptr> oku(const QString& kopya, const QString& rel);

    // The positions 0..n-1 of `adlar` (names or relative paths) in the order of `oku` within one
    // kind (case-insensitive, runs of digits by value, the user's locale), canonically equivalent
    // forms equal and kept in the order given. Callable from any thread.
    static std::vector<quint32> dogalSira(const std::vector<QString>& adlar);

    // A name on one line: a line break as "↵", another control character as its symbol (U+2400
    // onwards), so that the row shows the whole name.
    static QString gorunenAd(const QString& ad);

    // Two nodes are the same item of the same copy.
    bool operator==(const Dugum& o) const { return id == o.id && kopya == o.kopya; }

private:
    std::optional<std::vector<Ptr>> cocuklar_;
    bool okundu_ = false;
    Dugum* ust_ = nullptr;
    int sira_ = 0;
};
