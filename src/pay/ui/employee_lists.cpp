/*
 * Builds and fills the list models that employee pickers read from. employeeListModel makes an
 * empty four-column model. fillEmployeeLists reads the AVANTAGE employees once and appends them,
 * in the order read, to the by-name model. It then stable-sorts that same list by first name and
 * appends it to the second model, so both models hold the same rows in two orders.
 */
#include "pay/ui/employee_lists.h"

#include "reference/avantage_files_lookups.h"
#include "widgets/messages.h"

#include <QStandardItemModel>
#include <QWidget>

#include <algorithm>

namespace lumbra::ui {

QStandardItemModel *employeeListModel(QWidget *parent)
{
    const QStringList titles = {QStringLiteral("Nom"), QStringLiteral("Prénom"),
                                QStringLiteral("No."), QStringLiteral("Adresse")};
    auto *model = new QStandardItemModel(0, int(titles.size()), parent);
    model->setHorizontalHeaderLabels(titles);
    return model;
}

void fillEmployeeLists(QStandardItemModel *byName, QStandardItemModel *byFirstName,
                       QWidget *parent)
{
    guarded(parent, [&] {
        QList<reference::AvantageEmployee> list = reference::avantageLookups().employees();
        const auto fill = [](QStandardItemModel *model,
                             const QList<reference::AvantageEmployee> &rows) {
            for (const reference::AvantageEmployee &e : rows) {
                QList<QStandardItem *> items;
                for (const QString &v : {e.epnom, e.epnom2, e.epnum, e.eadr}) {
                    auto *item = new QStandardItem(v);
                    item->setEditable(false);
                    items << item;
                }
                model->appendRow(items);
            }
        };
        fill(byName, list);
        // The sort is stable, so employees who share a first name keep their read order.
        // localeAwareCompare orders accented names the way the user's locale does.
        std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) {
            return a.epnom2.localeAwareCompare(b.epnom2) < 0;
        });
        fill(byFirstName, list);
    });
}

}  // namespace lumbra::ui
