#include "reference/avantage_files_lookups.h"

#include "app/settings.h"
#include "data/avantage/ava_table.h"

namespace lumbra::reference {

namespace {

using avantage::AvaTable;

std::unique_ptr<AvaTable> openTable(const char *name, const char *order)
{
    auto t = AvaTable::open(settings().avantagePath, QString::fromLatin1(name), true);
    t->setOrder(QString::fromLatin1(order));
    return t;
}

std::shared_ptr<AvantageLookups> &installed()
{
    static std::shared_ptr<AvantageLookups> lookups;
    return lookups;
}

}  // namespace

QList<LedgerAccount> AvantageFilesLookups::accounts()
{
    QList<LedgerAccount> out;
    auto t = openTable("LIVRE", "LNUM");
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
    // Records 331 to 350 in stored order; a shorter table gives what it has.
    QStringList out;
    auto t = openTable("REVADD", "");
    const quint32 count = t->recordCount();
    for (int i = 0; i < avantage::kOtherCount; ++i) {
        const quint32 recno = static_cast<quint32>(avantage::kFirstOtherRevenueRecord + i);
        if (recno > count) {
            out << QString();
            continue;
        }
        t->goTo(recno);
        out << t->text(QStringLiteral("SDREV"));
    }
    return out;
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
    static AvantageFilesLookups files;
    return installed() ? *installed() : static_cast<AvantageLookups &>(files);
}

void setAvantageLookups(std::shared_ptr<AvantageLookups> lookups)
{
    installed() = std::move(lookups);
}

}  // namespace lumbra::reference
