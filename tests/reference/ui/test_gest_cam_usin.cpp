#include "reference/ui/gest_cam_usin.h"

#include "screens2_fixture.h"
#include "widgets/data_grid.h"
#include "widgets/record_navigator.h"

#include <QTest>

using lumbra::testing::u;
using lumbra::ui::DataGrid;
using lumbra::ui::RecordNavigator;

namespace {

class GestCamUsin : public lumbra::testing::Screens2Test {
protected:
    void SetUp() override
    {
        Screens2Test::SetUp();
        screen_ = std::make_unique<lumbra::ui::TGest_cam_usin>();
        screen_->resize(1200, 720);
        screen_->show();
    }
    void TearDown() override
    {
        screen_.reset();
        Screens2Test::TearDown();
    }

    DataGrid *grid(const char *name)
    {
        auto *g = screen_->findChild<DataGrid *>(u(name) + u("Grid"));
        EXPECT_NE(g, nullptr) << name;
        return g;
    }
    /// Moves a grid to the row whose field holds value, as a click would.
    void moveTo(const char *name, const char *field, const char *value)
    {
        DataGrid *g = grid(name);
        auto *model = g->recordModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->value(r, u(field)).toString() == u(value)) {
                g->setCurrentIndex(model->index(r, 0));
                ASSERT_EQ(model->currentRow(), r);
                return;
            }
        }
        FAIL() << name << " has no " << value;
    }
    QStringList shownRates()
    {
        auto *model = grid("rate")->recordModel();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->value(r, u("CODEARB")).toString();
        return out;
    }
    /// Adds a rate through the rate navigator; returns the place it was stored with.
    QString addRate(const char *species, double rate)
    {
        auto *navigator = screen_->findChild<RecordNavigator *>(u("rateNavigator"));
        navigator->trigger(RecordNavigator::Insert);
        auto *model = grid("rate")->recordModel();
        const int row = model->currentRow();
        EXPECT_TRUE(model->setValue(row, u("CODEARB"), u(species)));
        EXPECT_TRUE(model->setValue(row, u("TAUX"), rate));
        navigator->trigger(RecordNavigator::Post);
        return single(u("SELECT NO_MUNICIP FROM Taux_tr WHERE CODEARB = ? AND TAUX = ?"),
                      {u(species), rate})
            .toString();
    }

    std::unique_ptr<lumbra::ui::TGest_cam_usin> screen_;
};

TEST_F(GestCamUsin, RatesFollowMillTruckAndPlace)
{
    screenshot(*screen_, u("TGest_cam_usin"));
    moveTo("mill", "CODE", "SSM");
    moveTo("truck", "CODE", "T01");
    moveTo("municipality", "CODE_MUNIC", "34128");
    EXPECT_EQ(shownRates(), QStringList({u("EPN"), u("SAB")}));

    // A cadastre holds rates of its own; the grid stands on C0101 already, so it
    // has to change row to become the place.
    moveTo("mill", "CODE", "PBA");
    moveTo("truck", "CODE", "T03");
    moveTo("cadastre", "Code_cadas", "C0102");
    EXPECT_EQ(shownRates(), QStringList());
    moveTo("cadastre", "Code_cadas", "C0101");
    EXPECT_EQ(shownRates(), QStringList({u("PET")}));
    moveTo("municipality", "CODE_MUNIC", "34048");
    EXPECT_EQ(shownRates(), QStringList());
}

TEST_F(GestCamUsin, NewRateTakesThePlaceGridThatMovedLast)
{
    moveTo("mill", "CODE", "SRP");
    moveTo("truck", "CODE", "T02");

    // Before either place grid moves, the cadastre holds (the first one, by code).
    EXPECT_EQ(addRate("SAB", 1.25), u("C0101"));

    moveTo("municipality", "CODE_MUNIC", "34060");
    EXPECT_EQ(addRate("SAB", 2.50), u("34060"));

    moveTo("cadastre", "Code_cadas", "C0103");
    EXPECT_EQ(addRate("ERS", 3.75), u("C0103"));

    moveTo("municipality", "CODE_MUNIC", "34017");
    EXPECT_EQ(addRate("ERS", 4.00), u("34017"));

    // Each new rate belongs to the current mill and truck.
    EXPECT_EQ(count(u("SELECT count(*) FROM Taux_tr WHERE USINE = ? AND CAMION = ?"),
                    {u("SRP"), u("T02")}),
              5);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u("\n")).toStdString();
}

}  // namespace

namespace {

// Regression: a mill's box ticked then the window's "X" was dropped without a word.
TEST_F(GestCamUsin, ClosingTheWindowSavesTheBoxJustTicked)
{
    moveTo("mill", "CODE", "BCP");
    auto *mills = grid("mill")->recordModel();
    const int column = mills->columnOf(u("USINE_FACT"));
    const bool before = single(u("SELECT USINE_FACT FROM Usine WHERE CODE = 'BCP'")).toBool();
    ASSERT_TRUE(mills->setData(mills->index(mills->currentRow(), column),
                               before ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(screen_->close());
    EXPECT_EQ(single(u("SELECT USINE_FACT FROM Usine WHERE CODE = 'BCP'")).toBool(), !before);
}

}  // namespace
