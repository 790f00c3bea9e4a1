// Every reference screen, opened on the demo installation (its AVANTAGE files
// read for real), shows the captions, titles and hints the clerks know it by.

#include "app/settings.h"
#include "data/data_module.h"
#include "demo/demo_installation.h"
#include "reference/ui/constante.h"
#include "reference/ui/gest_act_taux.h"
#include "reference/ui/gest_cam_usin.h"
#include "reference/ui/gest_equipe.h"
#include "reference/ui/gest_essence.h"
#include "reference/ui/gest_projet.h"
#include "widgets/messages.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"
#include "wiring/registration.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Lets googletest print QString values in failure messages as quoted UTF-8 text, which makes the
// message list and caption comparisons below readable when they fail.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace lumbra::testing {
namespace {

// Builds QStrings from UTF-8 literals, so that accented captions such as "Débard." compare equal
// to the texts the widgets hold.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

/// Every text a clerk reads on the screen: labels, buttons, group and tab
/// captions, grid column titles, hints and the window title.
QSet<QString> visibleTexts(QWidget &screen)
{
    // A set, so a text shown by several widgets counts once: the tests only ask whether a caption
    // appears somewhere, never how often.
    QSet<QString> texts{screen.windowTitle()};
    QList<QWidget *> widgets = screen.findChildren<QWidget *>();
    // findChildren returns descendants only, so the screen itself is added to have its own tooltip
    // read.
    widgets << &screen;
    for (QWidget *w : widgets) {
        if (!w->toolTip().isEmpty())
            texts << w->toolTip();
        // The branches exclude each other, so apart from its tooltip a widget gives one kind of
        // text. A label whose text is not plain adds both its raw markup and the plain text it
        // renders to, so a caption written inside markup still matches.
        if (auto *label = qobject_cast<QLabel *>(w)) {
            texts << label->text();
            if (label->textFormat() != Qt::PlainText)
                texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            // Every '&' is removed, so a mnemonic caption "&Fermer" is recorded as "Fermer".
            texts << QString(button->text()).remove(QLatin1Char('&'));
        } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
            texts << box->title();
        } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            // Every tab caption is read, not only the current page's, so captions on hidden pages
            // count.
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            // Only horizontal header titles are read, for every column of the model, including
            // columns the view hides; a view without a model adds nothing.
            if (QAbstractItemModel *model = view->model()) {
                for (int c = 0; c < model->columnCount(); ++c)
                    texts << model->headerData(c, Qt::Horizontal).toString();
            }
        }
    }
    return texts;
}

// One parameter of the suite: the name used for test names and printing, a factory that builds a
// fresh screen for each test, and the captions that must all be found by visibleTexts.
struct CaptionCase {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> open;
    QStringList captions;
};

// Prints only the name, so googletest does not try to print the std::function or the caption list
// when it shows a parameter.
void PrintTo(const CaptionCase &c, std::ostream *os)
{
    *os << c.name;
}

// Matches CaptionCase::open, so the screen is constructed only when a test runs, after SetUp has
// pointed the settings at the demo installation and created the data module.
template <class Screen>
std::unique_ptr<QWidget> open()
{
    return std::make_unique<Screen>();
}

// numbered(1, 3) gives "1.", "2.", "3."; nothing when first is greater than last.
QStringList numbered(int first, int last)
{
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << QStringLiteral("%1.").arg(i);
    return out;
}

// A heading row followed by the even diameters from 10 to 98, that is 45 entries "10cm" to "98cm",
// 46 in all; the spaces inside the heading must match the screen exactly.
QStringList stemClasses()
{
    QStringList out{u("Coupe        Débard.       Cubage")};
    for (int d = 10; d <= 98; d += 2)
        out << QStringLiteral("%1cm").arg(d);
    return out;
}

// Captions are compared whole and exactly, so trailing spaces ("Rechercher ") and spellings are
// kept as the screens show them; the + joins a generated list onto the fixed one.
const CaptionCase kCases[] = {
    {"TConstante", open<ui::TConstante>,
     QStringList{u("Gestion financière - Gestion des constantes"), u("Paie forestière"),
                 u("Mise en marché du bois"), u("%%%"),
                 u("Pourcentage de revenu supp. automatique"), u("Vacance"),
                 u("Raccourci de no. de projet"), u("Compte de banque machine"),
                 u("Compte de dépense contrat"), u("Compte de dépense machine"),
                 u("Paiement des feuilles de mesurage tige au m3"),
                 u("Cubage en corde du mesurage apparent"),
                 u("Saisie des payes par numéro d'employé"), u("Revenu de transport de bois"),
                 u("Dépense de transport de bois"), u("Dépense de droit de coupe"),
                 u("Comte à recevoir vente de bois"), u("Compte à payer transport de bois"),
                 u("Compte à payer droit de coupe"), u("Revenu vente de bois"),
                 u("Contrat de droit de coupe"), u("Contrat de transport de bois"),
                 u("Contrat de vente de bois"),
                 u("Déduction supplémentaires sur livraison de bois"),
                 u("Dates de référence"), u("Début"), u("Fin"),
                 u("Mise à jour des cumulatifs"), u("Fermer")}
         + numbered(1, 20)},
    {"TGest_act_taux", open<ui::TGest_act_taux>,
     {u("Gestion des activités et des taux"), u("Rechercher "), u("Code act."), u("Nom"),
      u("Contrat"), u("Code Korvo"), u("No CSST"), u("Taux"), u("Descrip"), u("Type"),
      u("X")}},
    {"TGest_essence", open<ui::TGest_essence>,
     QStringList{u("Gestion des essences"), u("Code"), u("Description"), u("Unité paie"),
                 u("Unité client"), u("facteur conversion"), u("Paie camion"),
                 u("Contingent"), u("Prix droit coupe"), u("Déd.1 %"), u("Déd.5 %"),
                 u("Déd.transp.%"), u("Déd.taux 1"), u("Déd.taux 5"), u("Déd.Transp.Taux"),
                 u("Fixer deux colonnes"), u("Changer"), u("Nouveau nom"),
                 u("Taux par activité"), u("Taux à la tige")}
         + stemClasses()},
    {"TGest_equipe", open<ui::TGest_equipe>,
     {u("Gestion des équipes"), u("Numéro d'équipe :"), u("Débardage homme"),
      u("Débardage machine"), u("Coupe 1"), u("Coupe 2"), u("Coupe 3"), u("Coupe 4"),
      u("Part"), u("No."), u("Nom"), u("Prénom")}},
    {"TGest_projet", open<ui::TGest_projet>,
     {u("Gestion des projets"), u("Code"), u("Nom"), u("Act."), u("Contrat"),
      u("Report Inv."), u("Droit de coupe"), u("Essence"), u("Prix"), u("Vol.est."),
      u("Choisir un propriétaire et une propriété forestière avant d'ajouter un projet"),
      u("Afficher seulement les projets sans contrat"),
      u("Transferer à ce nouveau propriétaire"), u("Élimination complète du projet"),
      // The owner and property drop-downs.
      u("No.Act"), u("No. prod"), u("Adresse"), u("Ville"), u("Code postal"), u("Tél."),
      u("No.prop"), u("Cadastre"), u("Rang"), u("Lot"), u("Municipalite")}},
    {"TGest_cam_usin", open<ui::TGest_cam_usin>,
     {u("Gestion des camions et usines"), u("Usines"), u("Camions"), u("Code"), u("Nom"),
      u("No. Client"), u("Trans.fact."), u("Fact.Usine"), u("No.Gl"), u("No. fournisseur"),
      u("ou"), u("Cadstre"), u("Taux transp."), u("Essence"), u("Taux"), u("X")}},
};

// The demo installation is built once for the whole suite, while settings, the data module and the
// message hook are set up and undone around each test.
class ScreenCaptionsTest : public ::testing::TestWithParam<CaptionCase> {
protected:
    static void SetUpTestSuite()
    {
        // The program is assembled before the demo installation is created, and both happen once
        // for all six cases.
        wiring::assembleProgram();
        root_ = new QTemporaryDir;
        ASSERT_TRUE(root_->isValid());
        demo::createDemoInstallation(root_->path());
    }

    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the directory and the demo files in it.
        delete root_;
        root_ = nullptr;
    }

    void SetUp() override
    {
        // settings() returns the global settings by reference; a copy is kept here and restored in
        // TearDown, so the demo paths never stay behind for tests that run later.
        saved_ = settings();
        settings().lumbraDataPath = root_->filePath(u("Lumbra/01"));
        settings().geomaticsPath = root_->filePath(u("Geomatique"));
        settings().avantagePath = root_->filePath(u("AVANTAGE/AVA01"));
        settings().reportDesignFlag = 0;
        // Created only after the three paths above point into the demo installation; TearDown
        // closes it again.
        data::TDataModule1::instance().create();
        // Every message a screen raises is collected, whatever its kind, and the hook returns
        // false; ShowsItsCaptions expects the list to stay empty.
        ui::setMessageHook([this](ui::MessageKind, const QString &text) {
            messages_ << text;
            return false;
        });
    }

    void TearDown() override
    {
        // The hook is cleared first because the lambda captures this, which is destroyed after
        // TearDown.
        ui::setMessageHook({});
        data::TDataModule1::instance().close();
        settings() = saved_;
    }

    // Shared by every test of the suite; owned from SetUpTestSuite to TearDownTestSuite.
    static QTemporaryDir *root_;
    AppSettings saved_;
    // googletest builds a new fixture object for each test, so every test starts with an empty
    // list.
    QStringList messages_;
};

QTemporaryDir *ScreenCaptionsTest::root_ = nullptr;

TEST_P(ScreenCaptionsTest, ShowsItsCaptions)
{
    const CaptionCase &c = GetParam();
    std::unique_ptr<QWidget> screen = c.open();
    screen->resize(1280, 780);  // the work area of the main window at its least
    // Shown, so that the visibility and layout the screen has when opened are in place before its
    // texts are read.
    screen->show();
    // The demo's AVANTAGE files are all there: opening reports nothing.
    EXPECT_EQ(QStringList(), messages_);

    const QSet<QString> texts = visibleTexts(*screen);
    // Each caption is a separate expectation, so a failing test lists every missing caption, not
    // only the first one.
    for (const QString &caption : c.captions)
        EXPECT_TRUE(texts.contains(caption)) << "missing: " << caption.toStdString();

    // Pictures are taken only when LUMBRA_SCREENSHOTS names a folder; otherwise this block is
    // skipped.
    const QString folder = qEnvironmentVariable("LUMBRA_SCREENSHOTS");
    if (!folder.isEmpty()) {
        // One picture per page of every tab widget, to look at the layouts.
        const QString base = folder + u("/") + QLatin1String(c.name);
        // The first picture, named after the case, shows whatever tab pages are current on
        // opening; the pages from index 1 on follow as name_1.png, name_2.png and so on.
        screen->grab().save(base + u(".png"));
        for (QTabWidget *tabs : screen->findChildren<QTabWidget *>()) {
            for (int i = 1; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                // Events are processed so the newly chosen page is laid out before it is grabbed.
                QApplication::processEvents();
                screen->grab().save(base + QStringLiteral("_%1.png").arg(i));
            }
        }
    }
    screen->close();
}

// Every screen shares one arrangement: each navigator shows the same buttons at the
// bottom of its box, under what it moves through, and the close button ends the
// bottom row, captioned "Fermer" unless the screen is known by another caption.
TEST_P(ScreenCaptionsTest, SharesTheScreenArrangement)
{
    const CaptionCase &c = GetParam();
    std::unique_ptr<QWidget> screen = c.open();
    screen->resize(1280, 780);
    screen->show();
    // Events are processed so the layouts have settled before positions are compared.
    QApplication::processEvents();

    for (const ui::RecordNavigator *nav : screen->findChildren<ui::RecordNavigator *>()) {
        SCOPED_TRACE(nav->objectName().toStdString());
        for (const ui::RecordNavigator::Button b :
             {ui::RecordNavigator::First, ui::RecordNavigator::Prior, ui::RecordNavigator::Next,
              ui::RecordNavigator::Last, ui::RecordNavigator::Insert,
              ui::RecordNavigator::Delete, ui::RecordNavigator::Edit, ui::RecordNavigator::Post,
              ui::RecordNavigator::Cancel, ui::RecordNavigator::Refresh}) {
            // isVisibleTo(nav) checks the button against its navigator alone, independent of the
            // window's own state; the button's tooltip identifies it in the failure.
            EXPECT_TRUE(nav->button(b)->isVisibleTo(nav)) << nav->button(b)->toolTip().toStdString();
        }
        // Only direct children of the navigator's parent are compared: every other visible one
        // must start higher, which keeps the navigator at the bottom of its box.
        for (const QWidget *sibling :
             nav->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (sibling != nav && sibling->isVisible()) {
                EXPECT_LT(sibling->y(), nav->y()) << sibling->metaObject()->className();
            }
        }
    }

    // Exactly one push button named closeButton must exist; with none or two the rest of the test
    // cannot choose one.
    const auto closers = screen->findChildren<QPushButton *>(u("closeButton"));
    ASSERT_EQ(closers.size(), 1);
    const QPushButton *close = closers.first();
    // These two cases in kCases list "X" among their captions; every other screen must caption its
    // close button "Fermer".
    const bool named = QLatin1String(c.name) == QLatin1String("TGest_act_taux")
                       || QLatin1String(c.name) == QLatin1String("TGest_cam_usin");
    EXPECT_EQ(QString(close->text()).remove(QLatin1Char('&')), named ? u("X") : u("Fermer"));
    // Rectangles are mapped into screen coordinates, so buttons inside different containers can be
    // compared.
    const QRect closeRect(close->mapTo(screen.get(), QPoint()), close->size());
    for (const QPushButton *b : screen->findChildren<QPushButton *>()) {
        const QRect r(b->mapTo(screen.get(), QPoint()), b->size());
        // A button is in the close button's row only when its centre y is exactly equal; each such
        // button must end left of the close button, which makes the close button the last one in
        // that row.
        if (b != close && b->isVisible() && r.center().y() == closeRect.center().y()) {
            EXPECT_LT(r.right(), closeRect.left()) << b->text().toStdString();
        }
    }
    // With the 780 px height set above, the close button's top must lie below 585 px, in the
    // bottom quarter.
    EXPECT_GT(closeRect.top(), screen->height() * 3 / 4);
    screen->close();
}

// Test names come from the case names, e.g.
// Screens/ScreenCaptionsTest.ShowsItsCaptions/TConstante, so every name must remain a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenCaptionsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CaptionCase> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lumbra::testing
