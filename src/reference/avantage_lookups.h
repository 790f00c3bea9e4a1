#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lumbra::reference {

/// A ledger account of AVANTAGE's chart of accounts (`LIVRE.DBF`).
struct LedgerAccount {
    QString lnum;  ///< `LNUM`, 5
    QString lnom;  ///< `LNOM`, 40
    QString ltyp;  ///< `LTYP`, 1
};

/// An AVANTAGE contract (`CONTRA`).
struct AvantageContract {
    QString conum;  ///< `CONUM`, 10
    QString conom;  ///< `CONOM`, 50
};

/// An AVANTAGE supplier (`FOURNI`): the truck screen's supplier drop-down.
struct AvantageSupplier {
    QString fnum, fnom, fadr, fvil, fcod;
};

/// An AVANTAGE client (`CLIENT`): the mill screen's client drop-down.
struct AvantageClient {
    QString cnum, cnom, cadr, cvil, ccod;
};

/// An AVANTAGE employee (`EMPLOY`): the crew screen's employee grid and drop-downs.
struct AvantageEmployee {
    QString epnum, epnom, epnom2, eadr;
};

/// What the reference screens read from the current company's AVANTAGE files.
/// The AVANTAGE layer implements it; tests use FakeAvantageLookups. Each call
/// opens the file, reads it and closes it; a missing or damaged file throws
/// UserError (French).
class AvantageLookups {
public:
    virtual ~AvantageLookups() = default;

    /// The chart of accounts, by `LNUM`.
    virtual QList<LedgerAccount> accounts() = 0;
    /// The contracts, by `CONUM`.
    virtual QList<AvantageContract> contracts() = 0;
    /// The names (`SDREV`) of the twenty other revenues, records 331 to 350 of
    /// `REVADD.DBF`, in order: the captions of revenue rows 1 to 20.
    virtual QStringList otherRevenueNames() = 0;
    /// The suppliers, by `FNUM`.
    virtual QList<AvantageSupplier> suppliers() = 0;
    /// The clients, by `CNOM`.
    virtual QList<AvantageClient> clients() = 0;
    /// The employees, by name (`EPNOM`).
    virtual QList<AvantageEmployee> employees() = 0;
};

}  // namespace lumbra::reference
