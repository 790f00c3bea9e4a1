#pragma once

class QWidget;

namespace lumbra::ui {

/// The main window's direct operations on the cumulatives per contract: each asks
/// what the screen asks, runs the operation and shows its end or its error.

/// "Renverser les cumulatifs d'une période ": the period end typed in a prompt.
void reverseCumulativesOfAPeriod(QWidget *parent);
/// "Reconstruction des cumulatifs par contrat", after its question.
void rebuildCumulatives(QWidget *parent);
/// "Fusion des cumulatifs par contrat (si erreur)", after its question.
void mergeCumulatives(QWidget *parent);

}  // namespace lumbra::ui
