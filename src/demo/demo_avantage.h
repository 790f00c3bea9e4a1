#pragma once

#include <QDate>
#include <QString>

namespace lumbra::demo {

/// Creates, when missing, the demo's AVANTAGE root under `avantageRoot`: the
/// company list and two stand-in companies ("01" and "02") with employees (some
/// paid by deposit), contracts, suppliers, clients, the chart of accounts, the
/// other revenues and deductions (records 331–350 and 221–240), the pay calendar
/// of `year` (52 weekly period ends) and the counters. A company folder that
/// already exists is left as it is.
void createDemoAvantage(const QString &avantageRoot, int year);

}  // namespace lumbra::demo
