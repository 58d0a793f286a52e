/*
 * Checks the default levels of the listed logging categories and that filter rules switch them,
 * first with rules set in the process and then with rules from the environment. Both tests walk
 * the same table. The first collects real messages through an installed handler, while the second
 * starts this executable again, because Qt reads the environment's rules at startup.
 */
#include "app/Iz.h"
#include "app/update/Iz.h"
#include "core/Iz.h"
#include "engine/Iz.h"
#include "platform/Iz.h"
#include "server/Iz.h"
#include "shell/Iz.h"
#include "ui/main/Iz.h"
#include "ui/server/Iz.h"
#include "ui/settings/Iz.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Kategori {
    const char* ad;
    // Called at the time of the check, so the table holds no reference to a category object.
    const QLoggingCategory& (*kategori)();
};

const Kategori kategoriler[] = {
    {"ombrel.core", izCore},              // core/
    {"ombrel.engine", izEngine},          // engine/
    {"ombrel.server", izServer},          // server/
    {"ombrel.platform", izPlatform},      // platform/
    {"ombrel.app", izApp},                // app/
    {"ombrel.app.update", izAppUpdate},   // app/update/
    {"ombrel.app.gui", izAppGui},         // shell/
    {"ombrel.ui.main", izUiMain},         // ui/main/
    {"ombrel.ui.settings", izUiSettings}, // ui/settings/
    {"ombrel.ui.server", izUiServer},     // ui/server/
};

// The messages that reach the handler while it is installed; the rules are the process's own.
QStringList& alinanlar() {
    // Qt's message handler is a plain function without captures, so the list it fills has to be
    // reachable without an object.
    static QStringList l;
    return l;
}
void yakala(QtMsgType, const QMessageLogContext& baglam, const QString& mesaj) {
    // Category and message are joined by a space, as in "ombrel.core uyari", so one comparison
    // covers both.
    alinanlar() << QString::fromLatin1(baglam.category) + QLatin1Char(' ') + mesaj;
}

struct Yakalayici {
    // The handler is installed here, before the constructor's body empties the list. The previous
    // one is kept so that the destructor can put it back, even after an early return.
    QtMessageHandler onceki = qInstallMessageHandler(yakala);
    Yakalayici() { alinanlar().clear(); }
    ~Yakalayici() {
        qInstallMessageHandler(onceki);
        QLoggingCategory::setFilterRules(QString());
    }
};

// Qt applies rules from these variables after those of setFilterRules, so they could override what
// the first test sets.
bool disaridanKural() {
    return qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF");
}

} // namespace

TEST(IzKategorileriTest, EachLibrarysCategoryKeepsItsDebugOffAndIsSwitchedByARule) {
    if (disaridanKural()) GTEST_SKIP() << "the environment sets logging rules of its own";
    const Yakalayici yakalayici;
    for (const Kategori& k : kategoriler) {
        SCOPED_TRACE(k.ad);
        const QLoggingCategory& c = k.kategori();
        const QString ad = QString::fromLatin1(k.ad);
        EXPECT_STREQ(c.categoryName(), k.ad);
        EXPECT_FALSE(c.isDebugEnabled());
        EXPECT_TRUE(c.isWarningEnabled());

        alinanlar().clear();
        qCDebug(c) << "iz";
        qCWarning(c) << "uyari";
        EXPECT_EQ(alinanlar(), QStringList{ad + QLatin1String(" uyari")});

        // The rule turns both defaults round, so exactly the other message must arrive. Without a
        // wildcard it matches the full name: a rule for ombrel.app leaves ombrel.app.update alone.
        QLoggingCategory::setFilterRules(ad + QLatin1String(".warning=false\n") + ad +
                                         QLatin1String(".debug=true"));
        alinanlar().clear();
        qCDebug(c) << "iz";
        qCWarning(c) << "uyari";
        EXPECT_EQ(alinanlar(), QStringList{ad + QLatin1String(" iz")});
        QLoggingCategory::setFilterRules(QString());
    }
}

// QT_LOGGING_RULES is read when the application starts: this test runs itself again as a child with
// the variable set, and the child checks what the rules made of every category.
TEST(IzKategorileriTest, TheEnvironmentsRulesReachEveryCategory) {
    const QString kural = QStringLiteral("ombrel.*.warning=false;ombrel.core.debug=true");
    // The child's branch comes first for two reasons: the child has QT_LOGGING_RULES set and would
    // otherwise skip itself below, and without an early return it would start a child of its own.
    if (qEnvironmentVariable("IZ_KATEGORILERI_COCUK") == QLatin1String("1")) {
        for (const Kategori& k : kategoriler) {
            SCOPED_TRACE(k.ad);
            EXPECT_FALSE(k.kategori().isWarningEnabled());
            EXPECT_EQ(k.kategori().isDebugEnabled(), QLatin1String(k.ad) == QLatin1String("ombrel.core"));
        }
        return;
    }
    if (disaridanKural()) GTEST_SKIP() << "the environment sets logging rules of its own";
    QProcess cocuk;
    QProcessEnvironment ortam = QProcessEnvironment::systemEnvironment();
    ortam.insert(QStringLiteral("QT_LOGGING_RULES"), kural);
    ortam.insert(QStringLiteral("IZ_KATEGORILERI_COCUK"), QStringLiteral("1"));
    cocuk.setProcessEnvironment(ortam);
    cocuk.setProcessChannelMode(QProcess::MergedChannels);
    cocuk.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=IzKategorileriTest.TheEnvironmentsRulesReachEveryCategory")});
    ASSERT_TRUE(cocuk.waitForFinished(-1));
    const QString cikti = QString::fromLocal8Bit(cocuk.readAll());
    EXPECT_EQ(cocuk.exitStatus(), QProcess::NormalExit) << cikti.toStdString();
    EXPECT_EQ(cocuk.exitCode(), 0) << cikti.toStdString();
    // An exit code of 0 is not enough, since a run whose filter matches nothing, or whose test is
    // skipped, ends with 0 too.
    EXPECT_TRUE(cikti.contains(QLatin1String("[  PASSED  ] 1 test"))) << cikti.toStdString();
}
