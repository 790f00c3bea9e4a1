#include "demo/demo_avantage.h"
#include "app/text.h"

#include "app/paths.h"
#include "data/avantage/ava_table.h"
#include "data/avantage/stand_in.h"
#include "demo/demo_data.h"

#include <QDir>
#include <QFileInfo>

namespace lumbra::demo {

namespace {

using avantage::AvaTable;
using detail::CompanyProfile;
using detail::DemoEmployee;
using detail::demoContracts;
using detail::demoEmployees;

// One record of values, by field name.
void addRecord(AvaTable &t, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    // A record is started, each named field is set in the order given, and the record is then
    // posted; field names go through fromLatin1, so only ASCII names are passed.
    t.append();
    for (const auto &[field, value] : values)
        t.setValue(QString::fromLatin1(field), value);
    t.post();
}

// Chart of accounts: number, name and the one-letter LTYP type. The account numbers used by SOLDE,
// FOURNI, CLIENT, the employee GL fields and the revenue and deduction postings below all appear
// here.
const char *const kAccounts[][3] = {
    {"10100", "Banque - compte courant", "A"},
    {"11000", "Comptes à recevoir - usines", "A"},
    {"20100", "Comptes à payer - transport", "P"},
    {"20110", "Comptes à payer - droits de coupe", "P"},
    {"21500", "TPS à payer", "P"},
    {"21600", "TVQ à payer", "P"},
    {"11500", "TPS à recevoir", "A"},
    {"11600", "TVQ à recevoir", "A"},
    {"40100", "Ventes de bois aux usines", "R"},
    {"40200", "Revenus de transport", "R"},
    {"51200", "Transport du bois", "D"},
    {"51300", "Droits de coupe", "D"},
    {"51410", "Frais de mesurage", "D"},
    {"51420", "Plan conjoint", "D"},
    {"51430", "Fonds forestier", "D"},
    {"51440", "Certification FSC", "D"},
    {"51450", "Chargement", "D"},
    {"52000", "Salaires - travailleurs", "D"},
    {"52100", "Salaires - contrats", "D"},
    {"52200", "Machinerie", "D"},
    {"52300", "Vacances", "D"},
    {"21000", "Retenues à remettre", "P"},
};

// Other revenues 1 to 20 (records 331–350): revenue 4 carries vacation pay.
const char *const kRevenues[20] = {
    "Prime de rendement", "Allocation de scie", "Allocation d'outils", "Vacances",
    "Déplacement", "Repas", "Prime de nuit", "Temps supplémentaire", "Bonus de fin d'année",
    "Allocation de véhicule", "", "", "", "", "", "", "", "", "", ""};

// Other deductions 1 to 20 (records 221–240).
const char *const kDeductions[20] = {
    "Avance sur salaire", "Cotisation syndicale", "Assurance collective", "Location de scie",
    "Essence et huile", "Pièces de machinerie", "Régime de retraite", "Pension alimentaire",
    "Remboursement de prêt", "Achat d'équipement", "", "", "", "", "", "", "", "", "", ""};

// Runs only right after createStandInCompany has created the folder, and only appends records;
// nothing already in the tables is read.
void fillCompany(const QString &folder, const CompanyProfile &company, int year)
{
    {
        auto t = AvaTable::open(folder, QStringLiteral("EMPLOY"));
        // n numbers the employees from 1 in demoEmployees order. Odd n is paid by deposit (1, 3,
        // 5…), and multiples of 3 (3, 6, 9) get the extra deduction.
        int n = 0;
        for (const DemoEmployee &e : demoEmployees(company)) {
            ++n;
            // Every other employee is paid by deposit.
            const bool deposit = n % 2 == 1;
            // Twenty positions, one per other revenue: the "O" in fourth place marks revenue 4,
            // which EMPREV gives every employee below.
            const QString flagsRev = u("NNNONNNNNNNNNNNNNNNN");  // revenue 4: vacation
            // Position 2 is set for everyone and position 3 only for every third employee, the
            // same employees who get the ECODDED "03" record in EMPDED.
            const QString flagsDed = n % 3 == 0 ? u("NOONNNNNNNNNNNNNNNNN") : u("NONNNNNNNNNNNNNNNNNN");
            // Several values derive from n: for employee 1, ETEL is "418 337-1037" (1000 + 37),
            // ESAL is 19.5 (18.5 + 1) and EFOLIO is "4501311" (4500000 + 1311). Non-deposit
            // employees get empty bank fields.
            addRecord(*t, {{"EPNUM", e.number},
                           {"EPNOM", e.name},
                           {"EPNOM2", e.firstName},
                           {"EADR", e.address},
                           {"EPVIL", e.town},
                           {"ECOD", e.postalCode},
                           {"ETEL", u("418 337-%1").arg(1000 + n * 37)},
                           {"ENAS", e.sin},
                           {"ESAL", 18.5 + n},
                           {"ENBRHRE", 40.0},
                           {"EPOURVAC", e.vacationPercent},
                           {"EVAD", 0.0},
                           {"EACTIF", u("O")},
                           {"EFOLIO", deposit ? u("%1").arg(4500000 + n * 1311) : QString()},
                           {"EINSTITUT", deposit ? u("815") : QString()},
                           {"ETRANSIT", deposit ? u("20217") : QString()},
                           {"EPERI", 1.0},
                           {"ESHO", u("01")},
                           {"Etypetr", u("01")},
                           {"EPRO", u("QC")},
                           {"EGLS", u("52000")},
                           {"EGLB", u("52200")},
                           {"EGLV", u("52300")},
                           {"EGLC", u("52100")},
                           {"Ecssttau", 5.82},
                           {"EFLAGREV", flagsRev},
                           {"EFLAGDED", flagsDed}});
        }
    }
    {
        // Standing deductions and revenues of some employees.
        auto ded = AvaTable::open(folder, QStringLiteral("EMPDED"));
        // EMPDED and EMPREV stay open together, so one pass of the loop writes both deductions and
        // revenues for each employee.
        auto rev = AvaTable::open(folder, QStringLiteral("EMPREV"));
        int n = 0;
        for (const DemoEmployee &e : demoEmployees(company)) {
            ++n;
            addRecord(*ded, {{"EPNUM", e.number}, {"ECODDED", u("02")}, {"EFIXEMP", 7.25},
                             {"EPRCEMP", 0.0}});
            if (n % 3 == 0)
                addRecord(*ded, {{"EPNUM", e.number}, {"ECODDED", u("03")}, {"EFIXEMP", 0.0},
                                 {"EPRCEMP", 0.015}});  // a fraction of the gross
            // Revenue 4, vacation pay, applies to everyone (as EFLAGREV says).
            addRecord(*rev, {{"EPNUM", e.number}, {"ECODREV", u("04")}, {"EFIXREV", 0.0}});
            // Employees 1 to 3 also get revenue 02 as a fixed 25.0.
            if (n <= 3)
                addRecord(*rev, {{"EPNUM", e.number}, {"ECODREV", u("02")}, {"EFIXREV", 25.0}});
            // The first employee also earns the night bonus, a percentage of his pay.
            if (n == 1)
                addRecord(*rev, {{"EPNUM", e.number}, {"ECODREV", u("07")}, {"EFIXREV", 0.0}});
        }
    }
    {
        auto t = AvaTable::open(folder, QStringLiteral("CONTRA"));
        // demoContracts reads the same contract list that writeReference writes to the pay
        // database's CONTRA, so the contract codes match on both sides.
        for (const auto &[code, name] : demoContracts())
            addRecord(*t, {{"CONUM", code}, {"CONOM", name}, {"COINACTIF", false}});
    }
    {
        auto t = AvaTable::open(folder, QStringLiteral("LIVRE"));
        for (const auto &a : kAccounts)
            addRecord(*t, {{"LNUM", u(a[0])}, {"LNOM", u(a[1])}, {"LTYP", u(a[2])},
                           {"LBAN", QString::fromLatin1(a[0]) == QLatin1String("10100")}});
    }
    {
        // The package keeps its own revenues first; the program's twenty sit at 331–350.
        auto t = AvaTable::open(folder, QStringLiteral("REVADD"));
        // Records 1 to 330 get placeholder names ("Revenu 1", …). From 331 on, the name comes from
        // kRevenues: r = 331 takes index 0 and r = 350 takes index 19. Records 341–350 have empty
        // names and get no posting account.
        for (int r = 1; r <= 350; ++r) {
            const bool ours = r >= 331;
            const QString name = ours ? u(kRevenues[r - 331]) : u("Revenu %1").arg(r);
            addRecord(*t, {{"SDREV", name},
                           {"RPOST", ours && !name.isEmpty() ? u("52000") : QString()},
                           {"REPREV", u("NNNNNNNO%1").arg(r == 331 ? u("O") : u("N"))},
                           {"SAVIMPOS", false}});
        }
    }
    {
        auto t = AvaTable::open(folder, QStringLiteral("DEDADD"));
        // Deductions use the same layout: 220 placeholders, then kDeductions at 221–240 (r = 221
        // takes index 0). Named ones post to 21000, empty ones to nothing.
        for (int r = 1; r <= 240; ++r) {
            const bool ours = r >= 221;
            const QString name = ours ? u(kDeductions[r - 221]) : u("Retenue %1").arg(r);
            addRecord(*t, {{"SDDED", name},
                           {"DPOST", ours && !name.isEmpty() ? u("21000") : QString()},
                           {"REPDED", u("NNNNNN")}});
        }
    }
    {
        // A single PERIOD record holds the period count GNPER and the dates Gdate1 to Gdate52.
        auto t = AvaTable::open(folder, QStringLiteral("PERIOD"));
        t->append();
        t->setValue(QStringLiteral("GNPER"), 52.0);
        // Weekly pay: every Saturday, the first one of the year first.
        QDate d(year, 1, 1);
        // Advances to the first Saturday on or after January 1. If January 1 is a Thursday, d
        // moves two days on; Gdate52 is then 357 days after Gdate1.
        while (d.dayOfWeek() != Qt::Saturday)
            d = d.addDays(1);
        for (int n = 1; n <= 52; ++n, d = d.addDays(7))
            t->setValue(QStringLiteral("Gdate%1").arg(n), d.toString(QStringLiteral("yyyy/MM/dd")));
        t->post();
    }
    {
        // Counters and default accounts of the company. Every account number written here (20100,
        // 11000, 11500, 21500, 11600, 21600) is in kAccounts.
        auto t = AvaTable::open(folder, QStringLiteral("SOLDE"));
        addRecord(*t, {{"SNEXTP", 1201.0},
                       {"SNEXTR", 451.0},
                       {"SNEXTB", 3301.0},
                       {"SNOCHQB1", 10521.0},
                       {"SDEFCAP", u("20100")},
                       {"SdefCar", u("11000")},
                       {"SPTXF1", 0.05},
                       {"STPSP", u("11500")},
                       {"STPSR", u("21500")},
                       {"STVQP1", u("11600")},
                       {"STXPROGL1", u("21600")}});
    }
    {
        auto t = AvaTable::open(folder, QStringLiteral("FOURNI"));
        // Truck numbers 000401–000403 are the NO_FOUNI values of the Camion table that
        // writeReference puts in the pay database.
        const char *const trucks[][3] = {{"000401", "Transport Paquet et fils", "Saint-Raymond"},
                                         {"000402", "Camionnage Genest", "Saint-Ubalde"},
                                         {"000403", "Transport forestier Delisle", "Pont-Rouge"}};
        for (const auto &tr : trucks)
            addRecord(*t, {{"FNUM", u(tr[0])}, {"FNOM", u(tr[1])}, {"FVIL", u(tr[2])},
                           {"FCAP", u("20100")}, {"FFRA", true},
                           {"FNUMTPS", u("123456789RT0001")}, {"FNUMTVQ", u("1234567890TQ0001")}});
        // The first employees are also suppliers, numbered "000000" + EPNUM.
        const QList<DemoEmployee> employees = demoEmployees(company);
        // The min keeps the loop inside a company with fewer than three employees; both demo
        // companies have at least five, so each gets three employee suppliers.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, employees.size()); ++i) {
            const DemoEmployee &e = employees[i];
            // The first one charges both sales taxes.
            const bool taxes = i == 0;
            // The supplier number is "000000" followed by the employee number: employee 1001
            // becomes "0000001001".
            addRecord(*t, {{"FNUM", u("000000") + e.number},
                           {"FNOM", e.name + u(", ") + e.firstName},
                           {"FADR", e.address}, {"FVIL", e.town}, {"FCOD", e.postalCode},
                           {"FCAP", u("20100")}, {"FFRA", true},
                           {"FNUMTPS", taxes ? u("876543210RT0001") : QString()},
                           {"FNUMTVQ", taxes ? u("8765432100TQ0001") : QString()}});
        }
    }
    {
        // Client numbers 000301–000304 are the NO_CLIENT values of the Usine table in the pay
        // database.
        auto t = AvaTable::open(folder, QStringLiteral("CLIENT"));
        const char *const mills[][3] = {{"000301", "Scierie Saint-Michel", "Saint-Michel-des-Saints"},
                                        {"000302", "Scierie Rivière-à-Pierre", "Rivière-à-Pierre"},
                                        {"000303", "Papetière de la Batiscan", "Saint-Narcisse"},
                                        {"000304", "Bois de chauffage Portneuf", "Portneuf"}};
        for (const auto &m : mills)
            addRecord(*t, {{"CNUM", u(m[0])}, {"CNOM", u(m[1])}, {"CVIL", u(m[2])},
                           {"CCAR", u("11000")}, {"CNIVTAX", 1}, {"CCPRIXV", 1}, {"CFRA", true},
                           {"CTXF", u("123456789RT0001")}, {"CTXP", u("1234567890TQ0001")}});
    }
}

}  // namespace

void createDemoAvantage(const QString &avantageRoot, int year)
{
    // Company 01 has the large profile and takes the employees numbered 10xx; company 02 takes the
    // 20xx ones (see employeesOf).
    const CompanyProfile companies[] = {{QStringLiteral("01"), true}, {QStringLiteral("02"), false}};
    const QString names[] = {QStringLiteral("Groupement forestier de Portneuf"),
                             QStringLiteral("Forêts privées de la Batiscan")};
    for (int i = 0; i < 2; ++i) {
        const QString folder = paths::avantageCompanyFolder(avantageRoot, companies[i].code);
        // Existence is read before createStandInCompany, because that call creates the folder.
        // Read afterwards, it would always be true and no company would ever be filled.
        const bool existed = QFileInfo::exists(folder);
        avantage::createStandInCompany(avantageRoot, companies[i].code, names[i]);
        if (!existed)
            fillCompany(folder, companies[i], year);
    }
}

}  // namespace lumbra::demo
