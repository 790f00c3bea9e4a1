/*
 * Reads the company's AVANTAGE tables into plain lists for the reference screens, and chooses
 * which lookups the screens use. Each list method opens one table through openTable in a named
 * order. It walks the table from the first record to the last and copies chosen fields into one
 * struct per record. avantageLookups returns an installed replacement when there is one. Otherwise
 * it returns a single shared file-based instance whose folder is reset to the data module's on
 * every call.
 */
#include "reference/avantage_files_lookups.h"

#include "data/avantage/ava_table.h"
#include "data/avantage/other_slots.h"
#include "data/data_module.h"

namespace lumbra::reference {

namespace {

using avantage::AvaTable;

std::shared_ptr<AvantageLookups> &installed()
{
    // Empty until setAvantageLookups installs something; being function-local, it exists before
    // its first use from any caller.
    static std::shared_ptr<AvantageLookups> lookups;
    return lookups;
}

}  // namespace

std::unique_ptr<AvaTable> AvantageFilesLookups::openTable(const char *name,
                                                          const char *order) const
{
    // A fresh table is opened on every call and nothing is cached, so each list shows the file as
    // it stands now.
    auto t = AvaTable::open(folder_, QString::fromLatin1(name), true);
    t->setOrder(QString::fromLatin1(order));
    return t;
}

QList<LedgerAccount> AvantageFilesLookups::accounts()
{
    QList<LedgerAccount> out;
    auto t = openTable("LIVRE", "LNUM");
    // first() and next() return false at the end, so an empty table gives an empty list.
    for (bool ok = t->first(); ok; ok = t->next())
        out.append({t->text(QStringLiteral("LNUM")), t->text(QStringLiteral("LNOM")),
                    t->text(QStringLiteral("LTYP"))});
    return out;
}

QList<AvantageContract> AvantageFilesLookups::contracts()
{
    QList<AvantageContract> out;
    auto t = openTable("CONTRA", "CONUM");
    for (bool ok = t->first(); ok; ok = t->next())
        out.append({t->text(QStringLiteral("CONUM")), t->text(QStringLiteral("CONOM"))});
    return out;
}

QStringList AvantageFilesLookups::otherRevenueNames()
{
    // Revenue names come from a separate reader, not from openTable.
    return avantage::captions(avantage::readOtherRevenues(folder_));
}

QList<AvantageSupplier> AvantageFilesLookups::suppliers()
{
    QList<AvantageSupplier> out;
    auto t = openTable("FOURNI", "FNUM");
    for (bool ok = t->first(); ok; ok = t->next())
        out.append({t->text(QStringLiteral("FNUM")), t->text(QStringLiteral("FNOM")),
                    t->text(QStringLiteral("FADR")), t->text(QStringLiteral("FVIL")),
                    t->text(QStringLiteral("FCOD"))});
    return out;
}

QList<AvantageClient> AvantageFilesLookups::clients()
{
    QList<AvantageClient> out;
    auto t = openTable("CLIENT", "CNOM");
    for (bool ok = t->first(); ok; ok = t->next())
        out.append({t->text(QStringLiteral("CNUM")), t->text(QStringLiteral("CNOM")),
                    t->text(QStringLiteral("CADR")), t->text(QStringLiteral("CVIL")),
                    t->text(QStringLiteral("CCOD"))});
    return out;
}

QList<AvantageEmployee> AvantageFilesLookups::employees()
{
    QList<AvantageEmployee> out;
    auto t = openTable("EMPLOY", "EPNOM");
    for (bool ok = t->first(); ok; ok = t->next())
        out.append({t->text(QStringLiteral("EPNUM")), t->text(QStringLiteral("EPNOM")),
                    t->text(QStringLiteral("EPNOM2")), t->text(QStringLiteral("EADR"))});
    return out;
}

AvantageLookups &avantageLookups()
{
    if (installed())
        return *installed();
    // Built once with an empty folder. It is used only while no replacement is installed.
    static AvantageFilesLookups files{QString()};
    // Pointed again at each call, so that a company change is followed.
    files.setFolder(data::TDataModule1::instance().avantageFolder());
    return files;
}

void setAvantageLookups(std::shared_ptr<AvantageLookups> lookups)
{
    // Passing nullptr empties the slot, so the next avantageLookups call falls back to the files.
    installed() = std::move(lookups);
}

}  // namespace lumbra::reference
