// Navigator, look-up list and bound editors over the record model.

#include "widget_fixture.h"

#include "app/errors.h"
#include "widgets/date_edit.h"
#include "widgets/lookup_combo.h"
#include "widgets/record_form.h"
#include "widgets/record_navigator.h"
#include "widgets/record_table_model.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

using namespace lumbra;
using namespace lumbra::ui;
using lumbra::test::WidgetTest;

namespace {

// Two rates (A1 with code A, B1 with code B, rowids 1 and 2) and three activities, one of them
// coded D'AB with an apostrophe.
class EditorTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        addActivity(QStringLiteral("A"), QStringLiteral("Abattage"));
        addActivity(QStringLiteral("B"), QStringLiteral("Bûchage"));
        addActivity(QStringLiteral("D'AB"), QStringLiteral("Débardage"));
        addRate(QStringLiteral("A"), 1, QStringLiteral("A1"));
        addRate(QStringLiteral("B"), 2, QStringLiteral("B1"));
        rates_ = std::make_unique<RecordTableModel>(*writer_, nullptr, &schema_);
        rates_->setTable(QStringLiteral("TX"));
        rates_->setOrderBy(QStringLiteral("rowid"));
        ASSERT_TRUE(rates_->select());
    }
    void TearDown() override
    {
        rates_.reset();
        WidgetTest::TearDown();
    }
    // The column name is put into the text while the rowid is bound; callers pass only fixed
    // column names.
    QVariant stored(const QString &column, int rowid)
    {
        return scalar(QStringLiteral("SELECT %1 FROM TX WHERE rowid = ?").arg(column), {rowid});
    }

    std::unique_ptr<RecordTableModel> rates_;
};

TEST_F(EditorTest, NavigatorButtonsFollowPositionAndState)
{
    RecordNavigator nav;
    nav.setModel(rates_.get());
    auto enabled = [&](RecordNavigator::Button b) { return nav.button(b)->isEnabled(); };
    EXPECT_EQ(nav.button(RecordNavigator::Prior)->toolTip(), QStringLiteral("Précédent"));
    EXPECT_EQ(nav.button(RecordNavigator::Refresh)->toolTip(), QStringLiteral("Rafraîchir"));

    // On the first row, in Browse, there is nothing before and nothing pending, so First and Post
    // are off while Next is on.
    EXPECT_FALSE(enabled(RecordNavigator::First));
    EXPECT_TRUE(enabled(RecordNavigator::Next));
    EXPECT_FALSE(enabled(RecordNavigator::Post));
    // With two rates, Last goes to row 1, which turns Next off and Prior on.
    nav.button(RecordNavigator::Last)->click();
    EXPECT_EQ(rates_->currentRow(), 1);
    EXPECT_FALSE(enabled(RecordNavigator::Next));
    EXPECT_TRUE(enabled(RecordNavigator::Prior));

    // Edit puts the row in Edit, which turns on Post and Cancel and turns off Edit itself.
    nav.button(RecordNavigator::Edit)->click();
    EXPECT_TRUE(enabled(RecordNavigator::Post));
    EXPECT_TRUE(enabled(RecordNavigator::Cancel));
    EXPECT_FALSE(enabled(RecordNavigator::Edit));
    rates_->setValue(1, QStringLiteral("DESCRIP"), QStringLiteral("B2"));
    nav.button(RecordNavigator::Post)->click();
    EXPECT_EQ(stored(QStringLiteral("DESCRIP"), 2).toString(), QStringLiteral("B2"));
    EXPECT_FALSE(enabled(RecordNavigator::Post));

    // A read-only model turns off every button that would change rows.
    rates_->setReadOnly(true);
    EXPECT_FALSE(enabled(RecordNavigator::Insert));
    EXPECT_FALSE(enabled(RecordNavigator::Delete));
    EXPECT_FALSE(enabled(RecordNavigator::Edit));
}

TEST_F(EditorTest, LookupStoresTheKeyColumnOfTheChosenRow)
{
    RecordTableModel activities(*writer_, nullptr, &schema_);
    // Ordered by name, the list is Abattage, Bûchage, Débardage, with the name in column 0 and the
    // code in column 1.
    activities.setQuery(QStringLiteral("SELECT NOM_ACT, CODE_ACT FROM ACT ORDER BY NOM_ACT"));
    activities.setColumns({{QStringLiteral("NOM_ACT"), QStringLiteral("Nom")},
                           {QStringLiteral("CODE_ACT"), QStringLiteral("Code")}});
    ASSERT_TRUE(activities.select());

    LookupCombo combo;
    combo.setLookupModel(&activities, 1, 0);  // shows the name, stores the code
    RecordForm form(rates_.get());
    form.bindLookup(&combo, QStringLiteral("CODE_ACT"));
    // Binding shows row 0's stored code A, with its name as the combo's text.
    EXPECT_EQ(combo.value().toString(), QStringLiteral("A"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Abattage"));

    // The key is found with a different case; activated is emitted by hand, as a user's pick
    // would, so the form writes "D'AB" into row 0.
    combo.setCurrentIndex(combo.rowOfKey(QStringLiteral("d'ab")));
    emit combo.activated(combo.currentIndex());
    EXPECT_EQ(rates_->value(0, QStringLiteral("CODE_ACT")).toString(), QStringLiteral("D'AB"));
    ASSERT_TRUE(rates_->post());
    EXPECT_EQ(stored(QStringLiteral("CODE_ACT"), 1).toString(), QStringLiteral("D'AB"));
    // chosenValue(0) reads the name column of the chosen row.
    EXPECT_EQ(combo.chosenValue(0).toString(), QStringLiteral("Débardage"));

    // Pick-only: a code that is not in the list chooses nothing.
    combo.setValue(QStringLiteral("ZZ"));
    EXPECT_FALSE(combo.value().isValid());
    // With pick-only off, the combo keeps a code that is not in its list.
    combo.setPickOnly(false);
    combo.setValue(QStringLiteral("ZZ"));
    EXPECT_EQ(combo.value().toString(), QStringLiteral("ZZ"));
}

// A clerk types the date into a blank box, with or without the separators.
TEST_F(EditorTest, BlankDateBoxTakesATypedDate)
{
    // The same date written three ways must give the same value.
    for (const char *typed : {"2026/12/21", "20261221", "2026-12-21"}) {
        SCOPED_TRACE(typed);
        DateEdit box;
        box.show();
        // The window is activated and focused so that the typed keys reach the box.
        box.activateWindow();
        box.setFocus();
        ASSERT_TRUE(box.isBlank());
        QTest::keyClicks(&box, QString::fromLatin1(typed));
        EXPECT_EQ(box.value(), QDate(2026, 12, 21));
    }
}

TEST_F(EditorTest, BoundEditorsShowTheCurrentRowAndWriteIntoIt)
{
    QLineEdit descrip;
    QLineEdit rate;
    DateEdit end;
    QCheckBox flag;
    QButtonGroup type;
    QRadioButton h, m;
    // Button ids 0 and 1 match the order of the values given to bindRadio, H then M.
    type.addButton(&h, 0);
    type.addButton(&m, 1);
    RecordForm form(rates_.get());
    form.bindLineEdit(&descrip, QStringLiteral("DESCRIP"));
    form.bindNumber(&rate, ColumnSpec(QStringLiteral("TAUX_CLAS"), {}).picture(QStringLiteral("0.000")));
    form.bindDate(&end, QStringLiteral("DATE_FIN"));
    // A checked box stores "O" and an unchecked one "N".
    form.bindCheck(&flag, QStringLiteral("FLAG"), QStringLiteral("O"), QStringLiteral("N"));
    form.bindRadio(&type, QStringLiteral("TYPE_ACT"), {QStringLiteral("H"), QStringLiteral("M")});

    EXPECT_EQ(descrip.text(), QStringLiteral("A1"));
    EXPECT_EQ(descrip.maxLength(), 20);  // the schema's width
    EXPECT_EQ(rate.text(), QStringLiteral("1.000"));
    EXPECT_TRUE(h.isChecked());
    EXPECT_TRUE(end.isBlank());
    // Changing the current row refreshes every bound editor from row 1.
    rates_->setCurrentRow(1);
    EXPECT_EQ(descrip.text(), QStringLiteral("B1"));
    EXPECT_EQ(rate.text(), QStringLiteral("2.000"));

    // QLineEdit::setText does not emit editingFinished, so each text change is followed by the
    // signal by hand to write it into the row.
    descrip.setText(QStringLiteral("L'été"));
    emit descrip.editingFinished();
    // The comma is read as a decimal mark, giving 12.5.
    rate.setText(QStringLiteral("12,5"));
    emit rate.editingFinished();
    end.setValue(QDate(2024, 12, 31));
    flag.setChecked(true);
    m.click();
    ASSERT_TRUE(rates_->post());
    EXPECT_EQ(stored(QStringLiteral("DESCRIP"), 2).toString(), QStringLiteral("L'été"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("TAUX_CLAS"), 2).toDouble(), 12.5);
    // The date is stored as text in year/month/day form with slashes.
    EXPECT_EQ(stored(QStringLiteral("DATE_FIN"), 2).toString(), QStringLiteral("2024/12/31"));
    EXPECT_EQ(stored(QStringLiteral("FLAG"), 2).toString(), QStringLiteral("O"));
    EXPECT_EQ(stored(QStringLiteral("TYPE_ACT"), 2).toString(), QStringLiteral("M"));

    // A typed value that is not a number is refused and the box shows the value again.
    rate.setText(QStringLiteral("abc"));
    emit rate.editingFinished();
    EXPECT_EQ(messages_.size(), 1);
    EXPECT_EQ(rate.text(), QStringLiteral("12.500"));
    EXPECT_EQ(rates_->state(), RecordTableModel::State::Browse);
}

}  // namespace

namespace {

// The screens' error box shows French only: a database's or the system's words
// become advice of what to do.
TEST(ErrorBox, ShowsFrenchAdviceForTechnicalText)
{
    QStringList shown;
    // The hook captures every shown text; it captures shown by reference, so it is cleared before
    // the test ends.
    setMessageHook([&](MessageKind, const QString &text) {
        shown << text;
        return false;
    });
    // A locked-database text, a system error and a text already in French: the first two become
    // advice, the third is shown as it is.
    showError(nullptr, UserError(QStringLiteral("Les modifications n'ont pas été enregistrées : "
                                                "database is locked Unable to commit transaction")));
    showError(nullptr, std::runtime_error("No space left on device"));
    showError(nullptr, QStringLiteral("Le code ABAT existe déjà."));
    setMessageHook({});
    EXPECT_EQ(shown, QStringList({QStringLiteral("Les modifications n'ont pas été enregistrées. La "
                                                 "base de données est occupée par un autre poste "
                                                 "ou un autre programme : attendez qu'il ait "
                                                 "terminé, puis recommencez."),
                                  QStringLiteral("Le disque est plein : libérez de l'espace sur le "
                                                 "disque des données, puis recommencez."),
                                  QStringLiteral("Le code ABAT existe déjà.")}));
}

}  // namespace
