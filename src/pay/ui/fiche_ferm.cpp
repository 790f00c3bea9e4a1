/*
 * Shows the year-closing dialog: a bold label with the year from pay::yearToClose, the text of the
 * steps, and one button wired to closeTheYear. closeTheYear checks that year against the pay
 * database and asks a yes/no question built from the check. On Yes it closes the year through a
 * record writer with the AVANTAGE path from settings, shows any balance conflicts, then shows the
 * counts.
 */
#include "pay/ui/fiche_ferm.h"
#include "app/text.h"

#include "app/settings.h"
#include "data/data_module.h"
#include "pay/year_closing.h"
#include "widgets/messages.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumbra::ui {

namespace {

const char *const kExplanation =
    "La fermeture d'année remet à 0 tous les cumulatifs par contrat, sauf les avances, "
    "qui restent.\n"
    "Les vacances accumulées et non payées de l'année s'ajoutent aux vacances des années "
    "précédentes de l'employé dans AVANTAGE.\n"
    "Les cumulatifs sans avance sont supprimés.\n"
    "La fermeture doit être faite avant les premiers relevés de paie de la nouvelle année.\n\n"
    "Ordre recommandé :\n"
    "1. Dans AVANTAGE, fermer l'année de la paie.\n"
    "2. Dans Lumbra, partir la première période de la nouvelle année, sans saisir de "
    "données.\n"
    "3. Imprimer la liste des avances et la liste des vacances par employé.\n"
    "4. Fermer l'année ci-dessous.\n"
    "5. Revoir les données de référence (constantes, activités, taux, projets).";

}  // namespace

TFiche_ferm::TFiche_ferm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u("Lumbra - Fermeture d'année"));
    auto *root = new QVBoxLayout(this);
    auto *year = new QLabel(u("Année à fermer : %1").arg(pay::yearToClose()), this);
    year->setObjectName(u("yearLabel"));
    QFont bold = year->font();
    bold.setBold(true);
    year->setFont(bold);
    root->addWidget(year);
    auto *text = new QLabel(u(kExplanation), this);
    text->setWordWrap(true);
    root->addWidget(text);
    auto *button = new QPushButton(u("Fermeture de l'année ------------------------->"), this);
    button->setObjectName(u("closeYearButton"));
    connect(button, &QPushButton::clicked, this, &TFiche_ferm::closeTheYear);
    root->addWidget(button);
}

void TFiche_ferm::closeTheYear()
{
    const int year = pay::yearToClose();
    pay::YearClosingCheck check;
    // When the check fails, nothing is asked and the window simply closes.
    if (!guarded(this, [&] {
            check = pay::checkYearToClose(data::TDataModule1::instance().pay(), year);
        })) {
        close();
        return;
    }
    // No is the default button: a clerk who presses Enter closes nothing.
    if (askYesNo(this, pay::yearClosingQuestion(check))) {
        guarded(this, [this, year] {
            MessageBoxInteraction interaction(this);
            // The writer reports through this dialog's own message box interaction, which lives
            // only for this one closing.
            data::RecordWriter writer = data::TDataModule1::instance().newWriter(interaction);
            const auto counts = pay::closeYear(writer, settings().avantagePath);
            // Balance conflicts are shown in their own message, one per line, before the summary
            // of counts.
            if (!counts.balanceConflicts.isEmpty())
                showMessage(this, counts.balanceConflicts.join(u'\n'));
            showMessage(this, pay::yearClosedMessage(year, counts));
        });
    }
    // Reached after No, after a failed closing and after a successful one alike.
    close();
}

}  // namespace lumbra::ui
