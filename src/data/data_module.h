#pragma once

#include "data/record.h"
#include "data/record_rules.h"
#include "data/record_writer.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <any>
#include <functional>
#include <memory>

namespace lumbra::data {

/// Qt connection names of the two databases.
inline constexpr const char *kPayConnection = "ADOConnection";
inline constexpr const char *kGeomaticsConnection = "ADOConnection_korvo_forestier";
/// Schema name under which the geomatics file is attached to the pay connection,
/// so that one statement joins pay and geomatics tables ("geo.Inf_prop").
inline constexpr const char *kGeomaticsSchema = "geo";

/// An AVANTAGE company of the company list (IDENTIF.DBF).
struct AvantageCompany {
    QString code;  ///< IDENTNUM, two characters
    QString name;  ///< IDENTNOM
};

/// Reads what the record rules need to know of a company beyond its database (the
/// pay context), from its pay database, its AVANTAGE folder and its Lumbra data folder.
using CompanyContextReader =
    std::function<std::any(QSqlDatabase pay, const QString &avantageFolder,
                           const QString &dataFolder)>;

/// The one object through which the program reaches its data stores: the pay
/// database, the geomatics database (read-only, also attached to the pay
/// connection), the write path with its record rules, and the AVANTAGE tables of
/// the current company. Its creation runs at start-up and again at each company
/// change, on the same object.
class TDataModule1 {
public:
    static TDataModule1 &instance();

    /// Creation, in order: open the pay database, upgrade its schema, open the
    /// geomatics database, take the company code from the Lumbra data path, read
    /// the AVANTAGE company list and stand on the current company, then copy the
    /// AVANTAGE employees and contracts into the pay database (SyncDbfTable).
    /// Throws UserError (French) at the first step that fails; the later steps
    /// are not run.
    void create();
    /// Closes both connections.
    void close();

    QSqlDatabase pay() const;
    QSqlDatabase geomatics() const;
    bool isOpen() const;

    /// Where the program's writes go, with the record rules and the company context.
    RecordWriter &writer();
    /// A writer of its own for a screen or an operation (own interaction, own import
    /// mode), on the pay database, with the open company's context.
    RecordWriter newWriter(Interaction &interaction) const;

    /// Who reads the company context at each creation (set where the program is
    /// assembled; none leaves the context empty).
    static void setCompanyContextReader(CompanyContextReader reader);
    /// What the reader gave for the open company (empty before a creation).
    const std::any &companyContext() const { return companyContext_; }
    /// The folders the open company was created on.
    const QString &avantageFolder() const { return avantageFolder_; }
    const QString &dataFolder() const { return dataFolder_; }
    /// The user interaction the record rules use (the screens install theirs).
    void setInteraction(Interaction *interaction);

    /// The schema upgrade: adds the columns of CONST_T and Employ.EACTIF that are
    /// missing, and our journal tables to a pay file made before them. Checks before it
    /// alters; never fails on an up-to-date file. Returns the "TABLE.COLUMN" names and
    /// the table names added.
    QStringList UpdateStructure();
    /// What the last upgrade could not do (a key the rows already break), in French.
    const QStringList &structureProblems() const { return structureProblems_; }

    /// Copies the AVANTAGE employee file (in name order) and contract file of the
    /// current company into Employ and CONTRA, each only when its file changed since
    /// its last copy (size, modification time and record count are kept with the
    /// copy in COPIE_AVANTAGE): an opening that finds nothing changed writes nothing.
    /// What is copied is replaced in one transaction, a failure leaving the previous
    /// copy in place; a pay database that cannot be written now (read-only, another
    /// program writing, a full disk) keeps its previous copy.
    void SyncDbfTable();

    /// The AVANTAGE companies, by code (read at creation).
    const QList<AvantageCompany> &companies() const { return companies_; }
    /// The company the data module stands on; empty code when not found.
    const AvantageCompany &currentCompany() const { return current_; }

    /// The single settings row (table CONSTANT); an empty record if none.
    Record constante();

    /// Ten characters drawn from "0", "A" to "Z", "1" to "9".
    static QString VkRandom();

    /// Opens an SQLite file as connection `name`; throws UserError (French) when
    /// the file does not exist or cannot be opened. readOnly opens it read-only.
    static QSqlDatabase openDatabase(const QString &file, const QString &name, bool readOnly,
                                     const QString &what);

    /// Opens (creating it when missing, with its folder) an SQLite file as connection
    /// `name`, for the tools that make new installations and for tests.
    static QSqlDatabase openDatabaseForCreation(const QString &file,
                                                const QString &name = QStringLiteral("creation"));

private:
    TDataModule1() = default;
    void ensureSingleRows();
    void attachGeomatics(const QString &file);
    void readCompanies();

    QList<AvantageCompany> companies_;
    QStringList structureProblems_;
    AvantageCompany current_;
    std::any companyContext_;
    QString avantageFolder_;
    QString dataFolder_;

    SilentInteraction silent_;
    Interaction *interaction_ = &silent_;
    std::unique_ptr<RecordWriter> writer_;
};

}  // namespace lumbra::data
