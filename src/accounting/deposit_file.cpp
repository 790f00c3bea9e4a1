/*
 * Builds the bank's fixed-width deposit file of credits for the AccèsD service, either for
 * employees' pay or for supplier payments waiting in BANQUE, and marks supplier payments once
 * their deposit is validated. Payees come from salaryPayees (net wage plus the pay transfer's bank
 * records) or from supplierPayees (chosen BANQUE numbers checked against waitingSupplierPayments).
 * writeDepositFile checks them with the originator read from VkAccesD, lays out header, credit and
 * trailer records, encodes them in Windows-1252 and writes the file. It then reads the written
 * file back and rebuilds VkAccesD_liste from it, so the detail and the returned totals match the
 * bytes on disk. validateDeposit runs under an operation lock and writes Bfact and BCHQ on the
 * chosen bank records.
 */
#include "accounting/deposit_file.h"
#include "data/operation_lock.h"
#include "app/text.h"

#include "accounting/pay_bank_records.h"
#include "app/errors.h"
#include "app/output_file.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/write_group.h"
#include "data/avantage/folder_sql.h"
#include "data/dbf/code_page.h"
#include "data/dbf/dbf_error.h"
#include "data/transaction.h"
#include "pay/pay_settings.h"
#include "data/bound_sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace lumbra::accounting {

namespace {

/// Header byte of Windows-1252 for the code-page converter of the table engine.
constexpr std::uint8_t kWindows1252 = 0x03;
// Every record, the last one included, ends with CR LF. readDepositFile splits on LF and drops the
// CR.
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// First letter of each record. readDepositFile stops at the trailer letter and refuses any record
// after the header that is not a credit.
constexpr char kHeaderRecord = 'A';
constexpr char kCreditRecord = 'C';
constexpr char kTrailerRecord = 'Z';
/// Destination data centre of the bank's AccèsD service.
constexpr char kDataCentre[] = "81510";
/// Transaction type of every credit: pay and supplier payments alike.
constexpr char kCreditType[] = "200";

constexpr int kAmountWidth = 10;
constexpr int kTotalWidth = 14;
// Largest values the amount and total fields hold, in cents. depositProblems refuses larger ones,
// because zeroPadded would otherwise cut them to the field width.
constexpr qint64 kLargestAmount = 9'999'999'999;         // 10 digits of cents
constexpr qint64 kLargestTotal = 99'999'999'999'999;     // 14 digits of cents

// Widths of the fields whose values come from outside.
constexpr int kOriginatorWidth = 10;
constexpr int kSequenceWidth = 4;
constexpr int kReturnTransitWidth = 9;
constexpr int kReturnAccountWidth = 12;
constexpr int kShortNameWidth = 15;
constexpr int kLongNameWidth = 30;
constexpr int kInstitutionWidth = 4;
constexpr int kTransitWidth = 5;
constexpr int kAccountWidth = 12;
constexpr int kPayeeNameWidth = 30;
constexpr int kCrossReferenceWidth = 19;

/// Zero-padded field: right-justified, zeros on the left.
QString zeroPadded(const QString &value, int width)
{
    // With truncate on, a longer value is cut to width, so callers check widths first: "123" at
    // width 5 gives "00123".
    return value.rightJustified(width, u'0', true);
}

/// Space-padded field: left-justified, spaces on the right.
QString spacePadded(const QString &value, int width)
{
    // Text longer than width loses its end: "AB" at width 4 gives "AB  ".
    return value.leftJustified(width, u' ', true);
}

QString repeated(char c, int count)
{
    return QString(count, QChar::fromLatin1(c));
}

bool allDigits(const QString &value)
{
    for (QChar c : value) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

/// Whether text goes into the file as one Windows-1252 byte per character, with no
/// control character that would break the record.
bool fitsCodePage(const QString &text)
{
    // Control characters below space and DEL are refused first. The conversion then throws
    // DbfError for a character outside Windows-1252, which counts as not fitting.
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    try {
        dbf::utf8ToCodePage(text.toStdString(), kWindows1252);
    } catch (const dbf::DbfError &) {
        return false;
    }
    return true;
}

/// Problems of a digits-only field of at most width digits (and at least one).
void checkDigits(QStringList &problems, const QString &who, const QString &what,
                 const QString &value, int width)
{
    // An empty value, too many characters or any non-digit is refused, so zeroPadded never has to
    // cut: "12345" for a width of 4 is refused.
    if (value.isEmpty() || value.size() > width || !allDigits(value)) {
        problems << u("%1 : %2 « %3 » doit compter de 1 à %4 chiffres.")
                        .arg(who, what, value)
                        .arg(width);
    }
}

void checkText(QStringList &problems, const QString &who, const QString &what,
               const QString &value, int maxWidth = -1)
{
    // Without maxWidth only the characters are checked. The originator's names and the payee name
    // are then cut to their field by spacePadded.
    if (!fitsCodePage(value)) {
        problems << u("%1 : %2 « %3 » contient un caractère que le fichier ne peut pas "
                      "porter.")
                        .arg(who, what, value);
    } else if (maxWidth >= 0 && value.size() > maxWidth) {
        problems << u("%1 : %2 « %3 » dépasse %4 caractères.").arg(who, what, value).arg(maxWidth);
    }
}

// The 24-character start of every record: the type letter, the record's number on 9 digits, the
// originator number on 10 and the sequence on 4. Segments are therefore read from offset 24.
QString recordStart(char type, int number, const DepositOriginator &o)
{
    return QChar::fromLatin1(type) + zeroPadded(QString::number(number), 9)
           + zeroPadded(o.noCompte, kOriginatorWidth) + zeroPadded(o.noSequent, kSequenceWidth);
}

// One credit of 240 characters. Fields in order: type 200, amount, funds date, institution,
// transit, account, the originator's names, payee name, cross-reference, then the return transit
// and folio. This order fixes the offsets readDepositFile reads back.
QString segment(const DepositOriginator &o, const QString &funds, const DepositPayee &p)
{
    return u(kCreditType) + centsField(p.cents, kAmountWidth) + funds
           + zeroPadded(p.institution, kInstitutionWidth) + zeroPadded(p.transit, kTransitWidth)
           + spacePadded(p.account, kAccountWidth) + repeated('0', 22) + u("000")
           + spacePadded(o.nomAbreg, kShortNameWidth) + spacePadded(p.name, kPayeeNameWidth)
           + spacePadded(o.nomOrgan, kLongNameWidth) + zeroPadded(o.noCompte, kOriginatorWidth)
           + spacePadded(p.crossReference, kCrossReferenceWidth)
           + zeroPadded(o.noTransit, kReturnTransitWidth)
           + zeroPadded(o.noFolio, kReturnAccountWidth) + repeated(' ', 15 + 22 + 2)
           + repeated('0', 11);
}

// Drops trailing spaces only, so leading spaces or zeros that a field kept are preserved.
QString trimmedRight(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

// One message for every failure to open or parse the file, naming the path with native separators.
UserError readError(const QString &file)
{
    return UserError(u("Le fichier de dépôt « %1 » ne peut pas être lu.")
                         .arg(QDir::toNativeSeparators(file)));
}

}  // namespace

DepositOriginator readOriginator(QSqlDatabase pay)
{
    // Only the first VkAccesD row by rowid is read. With no row, the originator is returned
    // default-constructed, and depositProblems refuses any digit field left empty.
    QSqlQuery q = data::BoundSql{u("SELECT NO_CIE, NOM_ORGAN, NOM_ABREG, NO_TRANSIT, "
                                        "NO_COMPTE, NO_FOLIO, NO_SEQUENT FROM VkAccesD "
                                        "ORDER BY rowid LIMIT 1"),
                                      {}}
                      .run(pay);
    DepositOriginator o;
    if (q.next()) {
        o.noCie = q.value(0).toString().trimmed();
        o.nomOrgan = q.value(1).toString().trimmed();
        o.nomAbreg = q.value(2).toString().trimmed();
        o.noTransit = q.value(3).toString().trimmed();
        o.noCompte = q.value(4).toString().trimmed();
        o.noFolio = q.value(5).toString().trimmed();
        o.noSequent = q.value(6).toString().trimmed();
    }
    return o;
}

QString julianDate(const QDate &date)
{
    // "0", the year's last two digits and the day of the year on three digits: day 32 of a year
    // ending in 24 gives "024032".
    return u("0") + zeroPadded(QString::number(date.year() % 100), 2)
           + zeroPadded(QString::number(date.dayOfYear()), 3);
}

qint64 amountCents(double amount)
{
    // Rounds to the nearest cent rather than truncating, so 12.34, whose product may land just
    // under 1234, still gives 1234.
    return std::llround(amount * 100.0);
}

QString centsField(qint64 cents, int width)
{
    return zeroPadded(QString::number(cents), width);
}

QStringList depositProblems(const DepositOriginator &o, const std::vector<DepositPayee> &payees)
{
    // Collects every problem instead of stopping at the first, so one refusal lists them all.
    QStringList problems;
    const QString settings = u("Information sur l'entreprise");
    checkDigits(problems, settings, u("le no. de l'organisme"), o.noCompte, kOriginatorWidth);
    checkDigits(problems, settings, u("le no. séq."), o.noSequent, kSequenceWidth);
    checkDigits(problems, settings, u("le no. transit de la compagnie"), o.noTransit,
                kReturnTransitWidth);
    checkDigits(problems, settings, u("le no. folio cie"), o.noFolio, kReturnAccountWidth);
    checkText(problems, settings, u("le nom abrégé"), o.nomAbreg);
    checkText(problems, settings, u("le nom complet"), o.nomOrgan);

    qint64 total = 0;
    for (const DepositPayee &p : payees) {
        // A payee with a blank name is named by its key in messages.
        const QString who = p.name.trimmed().isEmpty() ? p.key : p.name.trimmed();
        // An amount out of range is reported and kept out of the total, so the total check sums
        // only amounts the file could carry.
        if (p.cents <= 0) {
            problems << u("%1 : le montant %2 est nul ou négatif.")
                            .arg(who, QString::number(double(p.cents) / 100.0, 'f', 2));
        } else if (p.cents > kLargestAmount) {
            problems << u("%1 : le montant %2 dépasse ce que le fichier peut porter.")
                            .arg(who, QString::number(double(p.cents) / 100.0, 'f', 2));
        } else {
            total += p.cents;
        }
        checkDigits(problems, who, u("le numéro d'institution"), p.institution,
                    kInstitutionWidth);
        checkDigits(problems, who, u("le numéro de transit"), p.transit, kTransitWidth);
        checkDigits(problems, who, u("le numéro de compte"), p.account, kAccountWidth);
        checkText(problems, who, u("le nom"), p.name);
        checkText(problems, who, u("la référence"), p.crossReference, kCrossReferenceWidth);
    }
    if (total > kLargestTotal)
        problems << u("Le total du dépôt dépasse ce que le fichier peut porter.");
    return problems;
}

QStringList depositRecords(const DepositOriginator &o, const QDate &created, const QDate &funds,
                           const std::vector<DepositPayee> &payees)
{
    // Nothing is laid out unless every check passes, so a refused deposit produces no records at
    // all.
    const QStringList problems = depositProblems(o, payees);
    if (!problems.isEmpty()) {
        throw UserError(u("Le fichier de dépôt n'est pas créé : la banque lirait mal ces "
                          "données.\n")
                        + problems.join(u'\n'));
    }
    QStringList records;
    // The header is record 1: record start, creation date, data centre and blanks, 24 + 6 + 5 + 20
    // + 1409 = 1464 characters.
    records << recordStart(kHeaderRecord, 1, o) + julianDate(created) + u(kDataCentre)
                   + repeated(' ', 20 + 1409);

    const QString fundsDate = julianDate(funds);
    // Credit records are numbered from 2. Segments accumulate in record until kSegmentsPerRecord
    // of them fill it.
    int number = 2;
    qint64 total = 0;
    QString record;
    int inRecord = 0;
    for (const DepositPayee &p : payees) {
        if (inRecord == 0)
            record = recordStart(kCreditRecord, number, o);
        record += segment(o, fundsDate, p);
        total += p.cents;
        // A full record is pushed as built, with no padding.
        if (++inRecord == kSegmentsPerRecord) {
            records << record;
            ++number;
            inRecord = 0;
        }
    }
    // A last, partly filled record is padded with spaces; readDepositFile skips those blank
    // segments by their empty amount. number is incremented so the trailer follows the last credit
    // record.
    if (inRecord > 0) {
        records << spacePadded(record, kDepositRecordLength);
        ++number;
    }
    // Trailer: the total in cents on 14 digits and the payee count on 8, among zero and blank
    // fillers, again 1464 characters. With no payees the file holds the header and a trailer
    // numbered 2 with a zero total.
    records << recordStart(kTrailerRecord, number, o) + repeated('0', 14 + 8)
                   + centsField(total, kTotalWidth)
                   + zeroPadded(QString::number(payees.size()), 8)
                   + repeated('0', 14 + 8 + 14 + 8) + repeated(' ', 1352);
    return records;
}

std::vector<DepositDetailLine> readDepositFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw readError(file);
    const QByteArray bytes = f.readAll();
    std::vector<DepositDetailLine> lines;
    const QList<QByteArray> records = bytes.split('\n');
    bool trailer = false;
    // Index 0 is the header. The empty piece after the final CR LF comes after the trailer and is
    // never reached, because the loop stops at the trailer.
    for (qsizetype r = 1; r < records.size(); ++r) {  // the header skipped
        QByteArray raw = records[r];
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString record = QString::fromStdString(
            dbf::codePageToUtf8(std::string_view(raw.constData(), raw.size()), kWindows1252));
        // The trailer ends reading. A file without one, or with a record that is neither the
        // trailer nor a full-length credit, is refused.
        if (record.startsWith(QChar::fromLatin1(kTrailerRecord))) {
            trailer = true;
            break;
        }
        if (record.size() != kDepositRecordLength
            || !record.startsWith(QChar::fromLatin1(kCreditRecord)))
            throw readError(file);
        for (int s = 0; s < kSegmentsPerRecord; ++s) {
            const QString seg = record.mid(24 + s * kDepositSegmentLength, kDepositSegmentLength);
            const QString amount = seg.mid(3, kAmountWidth);
            // A blank amount is padding from a partial last record, not a credit.
            if (amount.trimmed().isEmpty())
                continue;
            bool ok = false;
            const qint64 cents = amount.toLongLong(&ok);
            if (!ok)
                throw readError(file);
            // Fields read back at segment offsets, with trailing spaces dropped: name at 80,
            // institution and transit together at 19 (9 characters), account at 28,
            // cross-reference at 150.
            lines.push_back({trimmedRight(seg.mid(80, 30)), seg.mid(19, 9),
                             trimmedRight(seg.mid(28, 12)), trimmedRight(seg.mid(150, 19)),
                             cents});
        }
    }
    if (!trailer)
        throw readError(file);
    return lines;
}

void rebuildDepositDetail(QSqlDatabase pay, const std::vector<DepositDetailLine> &lines)
{
    // The old detail is deleted and the new lines inserted in one transaction. A failed batch
    // throws before commit is reached.
    data::Transaction tx(pay);
    data::execBound(pay, u("DELETE FROM VkAccesD_liste"));
    QVariantList ids, names, transits, folios, amounts, nas;
    // IDs run from 1 in file order.
    int id = 0;
    for (const DepositDetailLine &l : lines) {
        ids << ++id;
        names << l.name;
        transits << l.transit;
        folios << l.folio;
        amounts << double(l.cents) / 100.0;
        nas << l.nas;
    }
    if (!lines.empty()) {
        QSqlQuery q(pay);
        q.prepare(u("INSERT INTO VkAccesD_liste (ID, NOM_EMPL, TRANSIT, FOLIO, MONTANT, NAS) "
                    "VALUES (?, ?, ?, ?, ?, ?)"));
        // Each bound value is a whole column list, so execBatch inserts one row per line.
        for (const QVariantList *column : {&ids, &names, &transits, &folios, &amounts, &nas})
            q.addBindValue(*column);
        if (!q.execBatch()) {
            throw UserError(u("Le détail du dépôt ne peut pas être enregistré : %1")
                                .arg(q.lastError().text()));
        }
    }
    tx.commit();
}

DepositFileResult writeDepositFile(QSqlDatabase pay, const QString &file, const QDate &created,
                                   const QDate &funds, const std::vector<DepositPayee> &payees)
{
    const QStringList records = depositRecords(readOriginator(pay), created, funds, payees);
    QByteArray bytes;
    bytes.reserve(records.size() * (kDepositRecordLength + 2));
    for (const QString &r : records) {
        // Each record is converted to Windows-1252 before CR LF is appended.
        const std::string encoded = dbf::utf8ToCodePage(r.toStdString(), kWindows1252);
        bytes.append(encoded.data(), qsizetype(encoded.size()));
        bytes.append(kLineEnd);
    }

    const QString path = QFileInfo(file).absoluteFilePath();
    writeOutputFile(path, bytes);

    // The detail and the result come from reading the written file back, so they reflect the bytes
    // on disk rather than the payee list.
    const std::vector<DepositDetailLine> detail = readDepositFile(path);
    rebuildDepositDetail(pay, detail);
    DepositFileResult result;
    result.file = QDir::toNativeSeparators(path);
    result.payees = int(detail.size());
    for (const DepositDetailLine &l : detail)
        result.totalCents += l.cents;
    return result;
}

std::vector<DepositPayee> salaryPayees(QSqlDatabase pay, const QString &avantageFolder)
{
    const pay::PaySettings settings = pay::readPaySettings(pay);
    const QString &dateFin = settings.periodEnd;
    const QString &chequeDate = settings.chequeDate;

    auto employ = avantage::AvaTable::open(avantageFolder, u("EMPLOY"), true);
    employ->setOrder(u("EPNUM"));
    auto wage = avantage::AvaTable::open(avantageFolder, u("WAGE"), true);
    wage->setOrder(u("WEMP"));
    auto banque = avantage::AvaTable::open(avantageFolder, u("BANQUE"), true);

    // The transfer's bank records of the cheque date, read once for every employee.
    const std::map<QString, std::vector<PayBankRecord>> payments =
        chequeDate.isEmpty() ? std::map<QString, std::vector<PayBankRecord>>()
                             : payTransferPaymentsBySupplier(
                                   *banque, chequeDate, QString::fromLatin1(kDepositPayment));

    std::vector<DepositPayee> payees;
    QSqlQuery e = data::BoundSql{u("SELECT EPNUM FROM Emp_pay ORDER BY EPNOM, EPNUM"), {}}
                      .run(pay);
    // Employees come in name order, then by number.
    while (e.next()) {
        const QString epnum = e.value(0).toString().trimmed();
        // Employees missing from EMPLOY or without an EFOLIO get no credit.
        if (!employ->findKey({epnum}) || employ->text(u("EFOLIO")).trimmed().isEmpty())
            continue;
        qint64 cents = 0;
        // Net pay of the wage row keyed by the employee and the period end, when that date is set.
        if (!dateFin.isEmpty() && wage->findKey({epnum, dateFin}))
            cents += amountCents(wage->number(u("WNET")));
        // Adds every transfer bank record of the cheque date filed under the employee's party
        // number.
        if (const auto it = payments.find(partyNumberOf(epnum)); it != payments.end()) {
            for (const PayBankRecord &r : it->second)
                cents += amountCents(r.amount);
        }
        // A zero total gives no credit. A negative one stays in the list, and depositProblems
        // refuses it.
        if (cents == 0)
            continue;
        // The name is EPNOM, a comma and EPNOM2. EFOLIO becomes the account and ENAS the
        // cross-reference.
        payees.push_back({epnum,
                          employ->text(u("EPNOM")).trimmed() + u(", ")
                              + employ->text(u("EPNOM2")).trimmed(),
                          employ->text(u("EINSTITUT")).trimmed(),
                          employ->text(u("ETRANSIT")).trimmed(),
                          employ->text(u("EFOLIO")).trimmed(), employ->text(u("ENAS")).trimmed(),
                          cents});
    }
    return payees;
}

std::vector<WaitingPayment> waitingSupplierPayments(const QString &avantageFolder)
{
    avantage::FolderSql sql(avantageFolder);
    // Supplier payments waiting for deposit: BANQUE records with BTYP 4 whose Bfact is null or
    // empty, each joined to its supplier and sorted by date, then number. validateDeposit fills
    // Bfact, which takes a payment off this list.
    QSqlQuery q = sql.select(
        u("SELECT F.Fnom, B.Bdat, B.Bnom, B.Bmnt, B.Bnum, F.Finstitut, F.Ftransit, F.Ffolio, "
          "F.Fnoent FROM Fourni F, Banque B "
          "WHERE B.Bfrn = F.Fnum AND B.Btyp = ? AND COALESCE(B.Bfact, ?) = ? "
          "ORDER BY B.Bdat, B.Bnum"),
        {u("4"), QStringLiteral(""), QStringLiteral("")});
    std::vector<WaitingPayment> out;
    while (q.next()) {
        // The supplier's Fnoent becomes the cross-reference, and Bnum the payee key.
        out.push_back({q.value(4).toString(), q.value(1).toString(), q.value(0).toString(),
                       q.value(2).toString(), q.value(3).toDouble(),
                       q.value(5).toString().trimmed(), q.value(6).toString().trimmed(),
                       q.value(7).toString().trimmed(), q.value(8).toString().trimmed()});
    }
    return out;
}

std::vector<DepositPayee> supplierPayees(const std::vector<WaitingPayment> &waiting,
                                         const QStringList &bnums)
{
    // A payment chosen twice would be paid twice.
    QStringList repeated;
    // indexOf gives the first occurrence, so an earlier index means a repeat. Each repeated number
    // is reported once.
    for (qsizetype i = 0; i < bnums.size(); ++i) {
        if (bnums.indexOf(bnums[i]) < i && !repeated.contains(bnums[i]))
            repeated << bnums[i];
    }
    if (!repeated.isEmpty()) {
        throw UserError(u("Ces paiements sont choisis plus d'une fois : %1.")
                            .arg(repeated.join(u(", "))));
    }
    std::vector<DepositPayee> payees;
    QStringList unknown;
    // Payees follow the order of bnums. Numbers not waiting are collected and refused together
    // after the loop.
    for (const QString &bnum : bnums) {
        auto it = std::find_if(waiting.begin(), waiting.end(),
                               [&](const WaitingPayment &w) { return w.bnum == bnum; });
        if (it == waiting.end()) {
            unknown << bnum;
            continue;
        }
        payees.push_back({it->bnum, it->supplierName, it->institution, it->transit, it->account,
                          it->crossReference, amountCents(it->amount)});
    }
    if (!unknown.isEmpty()) {
        throw UserError(u("Ces paiements n'attendent pas de dépôt : %1.")
                            .arg(unknown.join(u(", "))));
    }
    return payees;
}

DepositFileResult createSalaryDepositFile(QSqlDatabase pay, const QString &avantageFolder,
                                          const QString &file, const QDate &created,
                                          const QDate &funds)
{
    return writeDepositFile(pay, file, created, funds, salaryPayees(pay, avantageFolder));
}

DepositFileResult createSupplierDepositFile(QSqlDatabase pay, const QString &avantageFolder,
                                            const QString &file, const QDate &created,
                                            const QDate &funds, const QStringList &bnums)
{
    return writeDepositFile(pay, file, created, funds,
                            supplierPayees(waitingSupplierPayments(avantageFolder), bnums));
}

DepositValidation validateDeposit(QSqlDatabase pay, const QString &avantageFolder,
                                  const QStringList &bnums, const QString &reference)
{
    // The lock is held for the whole validation.
    const data::OperationLock lock(pay, data::operation::depositValidation());
    const DepositOriginator o = readOriginator(pay);
    QStringList problems;
    // Bfact takes the originator's sequence number, so it must be 1 to 4 digits. The reference
    // must fit BCHQ without being cut.
    checkDigits(problems, u("Information sur l'entreprise"), u("le no. séq."), o.noSequent,
                kSequenceWidth);
    checkText(problems, u("Validation finale du dépôt"), u("la référence"), reference,
              avantage::table("BANQUE")->field("BCHQ")->length);
    if (!problems.isEmpty())
        throw UserError(problems.join(u'\n'));
    // Only payments waiting for deposit, each once: validating a cheque would replace its
    // number, validating twice would overwrite the first reference.
    supplierPayees(waitingSupplierPayments(avantageFolder), bnums);

    DepositValidation result;
    // Writes to BANQUE happen inside the write group, only after every check has passed.
    avantage::WriteGroup group;
    auto banque = avantage::AvaTable::open(avantageFolder, u("BANQUE"));
    banque->setOrder(u("BNUM"));
    for (const QString &bnum : bnums) {
        if (!banque->findKey({bnum}))
            throw UserError(u("Le paiement %1 est introuvable.").arg(bnum));
        // Filling Bfact takes the payment out of waitingSupplierPayments. BCHQ takes the
        // reference.
        banque->edit();
        banque->setValue(u("Bfact"), o.noSequent);
        banque->setValue(u("BCHQ"), reference);
        banque->post();
        ++result.marked;
    }
    // Forces the posted records to disk before returning.
    banque->sync();
    return result;
}

QString depositFileDoneMessage(const QString &file)
{
    return u("Création du fichier ") + QDir::toNativeSeparators(file) + u(" terminée !!!!");
}

}  // namespace lumbra::accounting
