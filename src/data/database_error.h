#pragma once

#include "app/errors.h"

#include <QSqlError>

namespace lumbra::data {

class Record;

/// The French message a clerk sees for a failed statement: a broken unique key
/// names its field and value ("Le code ABAT existe déjà."), a missing value names
/// its field; anything else is a plain "Erreur de la base de données.". The
/// database's own text goes to the log, never to the screen.
QString databaseErrorMessage(const QSqlError &error, const Record *record = nullptr);

/// Logs error and throws UserError with databaseErrorMessage().
[[noreturn]] void throwDatabaseError(const QSqlError &error, const Record *record = nullptr);

}  // namespace lumbra::data
