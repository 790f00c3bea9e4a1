#include "widgets/record_navigator.h"

#include "widgets/record_table_model.h"

#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace lumbra::ui {

namespace {

struct ButtonText {
    RecordNavigator::Button button;
    const char *glyph;
    const char *tip;
};

const ButtonText kButtons[] = {
    {RecordNavigator::First, "|◀", "Premier"},
    {RecordNavigator::PriorPage, "◀◀", "Page précédente"},
    {RecordNavigator::Prior, "◀", "Précédent"},
    {RecordNavigator::Next, "▶", "Suivant"},
    {RecordNavigator::NextPage, "▶▶", "Page suivante"},
    {RecordNavigator::Last, "▶|", "Dernier"},
    {RecordNavigator::Insert, "+", "Ajouter"},
    {RecordNavigator::Delete, "−", "Supprimer"},
    {RecordNavigator::Edit, "✎", "Modifier"},
    {RecordNavigator::Post, "✔", "Enregistrer"},
    {RecordNavigator::Cancel, "✖", "Annuler"},
    {RecordNavigator::Refresh, "⟳", "Rafraîchir"},
};

}  // namespace

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonText &b : kButtons) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromUtf8(b.glyph));
        button->setToolTip(QString::fromUtf8(b.tip));
        button->setAccessibleName(QString::fromUtf8(b.tip));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        buttons_.insert(b.button, button);
        const Button which = b.button;
        connect(button, &QToolButton::clicked, this, [this, which] { trigger(which); });
    }
    layout->addStretch();
    setButtons(kStandard);
}

void RecordNavigator::setModel(RecordTableModel *model)
{
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model) {
        connect(model, &RecordTableModel::currentRowChanged, this, &RecordNavigator::updateButtons);
        connect(model, &RecordTableModel::stateChanged, this, &RecordNavigator::updateButtons);
        connect(model, &QAbstractItemModel::modelReset, this, &RecordNavigator::updateButtons);
        connect(model, &QAbstractItemModel::rowsInserted, this, &RecordNavigator::updateButtons);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RecordNavigator::updateButtons);
        connect(model, &QAbstractItemModel::dataChanged, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::setButtons(Buttons shown)
{
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        it.value()->setVisible(shown.testFlag(it.key()));
}

void RecordNavigator::updateButtons()
{
    const RecordTableModel *m = model_;
    const int rows = m ? m->rowCount() : 0;
    const int cur = m ? m->currentRow() : -1;
    const bool browsing = m && m->state() == RecordTableModel::State::Browse;
    const bool backward = m && cur > 0;
    const bool forward = m && cur >= 0 && cur < rows - 1;
    buttons_[First]->setEnabled(backward);
    buttons_[PriorPage]->setEnabled(backward);
    buttons_[Prior]->setEnabled(backward);
    buttons_[Next]->setEnabled(forward);
    buttons_[NextPage]->setEnabled(forward);
    buttons_[Last]->setEnabled(forward);
    buttons_[Insert]->setEnabled(m && m->canInsert());
    buttons_[Delete]->setEnabled(m && m->canDelete());
    buttons_[Edit]->setEnabled(m && browsing && cur >= 0 && !m->isReadOnly());
    buttons_[Post]->setEnabled(m && !browsing);
    buttons_[Cancel]->setEnabled(m && !browsing);
    buttons_[Refresh]->setEnabled(m != nullptr);
}

void RecordNavigator::trigger(Button which)
{
    RecordTableModel *m = model_;
    if (!m || !buttons_.value(which) || !buttons_.value(which)->isEnabled())
        return;
    const int last = m->rowCount() - 1;
    const int cur = m->currentRow();
    switch (which) {
    case First: m->setCurrentRow(0); break;
    case PriorPage: m->setCurrentRow(std::max(0, cur - pageSize_)); break;
    case Prior: m->setCurrentRow(cur - 1); break;
    case Next: m->setCurrentRow(cur + 1); break;
    case NextPage: m->setCurrentRow(std::min(last, cur + pageSize_)); break;
    case Last: m->setCurrentRow(last); break;
    case Insert: m->insertRecord(); break;
    case Delete: m->removeCurrent(); break;
    case Edit: m->edit(); break;
    case Post: m->post(); break;
    case Cancel: m->cancel(); break;
    case Refresh: m->select(); break;
    }
    updateButtons();
    emit clicked(which);
}

}  // namespace lumbra::ui
