/*
 * Holds the fixed demo data: places, owners, properties, species, activities, rates, contracts,
 * employees and crews. It writes this data into a company's pay database and into the geomatics
 * database through RowWriter, which inserts rows into one table with a single prepared batch.
 * fillPayDatabase runs its writers in a set order for one company profile and pay period.
 * fillGeomaticsDatabase writes municipalities, cadastres, owners with their shares, and
 * properties. The same tables feed demoEmployees and demoContracts, so the AVANTAGE files and the
 * pay databases share employee numbers and contract codes. A project's "01-" or "02-" prefix ties
 * it to a company.
 */
#include "demo/demo_data.h"
#include "app/text.h"

#include "app/errors.h"
#include "demo/demo_sheets.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <array>
#include <cmath>

namespace lumbra::demo::detail {

namespace {

// Column lists are written as C strings, and every name passed here is ASCII, so fromLatin1
// converts them unchanged.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromLatin1(n);
    return out;
}

// ---------------------------------------------------------------------------
// Places and owners, shared by the geomatics file and the projects of the pay
// files (PROJET.NO_ACT and ID_PROP refer to them).

struct Municipality {
    const char *code;
    const char *name;
};

const Municipality kMunicipalities[] = {
    {"34128", "Saint-Raymond"},
    {"34135", "Sainte-Christine-d'Auvergne"},
    {"34048", "Rivière-à-Pierre"},
    {"34120", "Saint-Léonard-de-Portneuf"},
    {"34060", "Saint-Ubalde"},
    {"34065", "Saint-Casimir"},
    {"34017", "Pont-Rouge"},
    {"34115", "Lac-Sergent"},
};

struct Cadastre {
    const char *code;
    const char *name;
};

const Cadastre kCadastres[] = {
    {"C0101", "Canton de Bourg-Louis"},
    {"C0102", "Canton de Colbert"},
    {"C0103", "Canton de Chavigny"},
    {"C0104", "Canton de Montauban"},
    {"C0105", "Paroisse de Saint-Casimir"},
};

struct Owner {
    const char *noAct;
    const char *name;
    const char *address;
    const char *town;
    const char *postalCode;
    const char *phone;
};

// Owners are keyed by noAct; each Property names its owner by the same noAct, which ownerOf and
// fillGeomaticsDatabase match on.
const Owner kOwners[] = {
    {"0101", "Tremblay, Gérard", "125, rang Saguenay", "Saint-Raymond", "G3L 2Y4",
     "418 337-2291"},
    {"0102", "Boivin, Lise", "48, chemin du Lac-Sept-Îles", "Saint-Raymond", "G3L 2V9",
     "418 337-8810"},
    {"0103", "Plamondon, Réjean", "1210, route Principale", "Rivière-à-Pierre", "G0A 3A0",
     "418 323-2147"},
    {"0104", "Hamel, Francine", "77, rang Sainte-Anne", "Saint-Casimir", "G0A 3L0",
     "418 339-2264"},
    {"0105", "Moisan, Benoît", "305, route 354", "Saint-Ubalde", "G0A 4L0", "418 277-2093"},
    {"0106", "Genois, Claudette", "12, chemin Tourilli", "Sainte-Christine-d'Auvergne",
     "G0A 1A0", "418 329-3345"},
};

struct Property {
    const char *idProp;
    const char *noAct;
    const char *noProp;
    const char *municipality;
    const char *cadastre;
    const char *range;
    const char *lot;
    const char *project;  // the prescription that became a pay project
    // "O" or "N", written as is to Inf_prop.Certifie.
    const char *certified;
};

// Projects "01-…" belong to company 01, "02-…" to company 02.
const Property kProperties[] = {
    {"PR00000001", "0101", "1", "34128", "C0101", "Rang 3", "12-P", "01-2026-001", "O"},
    {"PR00000002", "0101", "2", "34128", "C0101", "Rang 4", "18", "01-2026-002", "O"},
    {"PR00000003", "0102", "1", "34128", "C0102", "Rang 1", "7-A", "01-2026-003", "N"},
    {"PR00000004", "0103", "1", "34048", "C0103", "Rang 2", "31", "01-2026-004", "O"},
    {"PR00000005", "0104", "1", "34065", "C0105", "Rang Sainte-Anne", "104", "02-2026-001",
     "N"},
    {"PR00000006", "0105", "1", "34060", "C0104", "Rang 6", "22-B", "02-2026-002", "O"},
    {"PR00000007", "0106", "1", "34135", "C0102", "Rang 5", "9", "01-2026-005", "N"},
};

// A linear search by noAct. A code with no owner returns kOwners[0] and raises no error.
const Owner &ownerOf(const char *noAct)
{
    for (const Owner &o : kOwners) {
        if (qstrcmp(o.noAct, noAct) == 0)
            return o;
    }
    return kOwners[0];
}

// ---------------------------------------------------------------------------
// Reference data of the pay files.

struct Species {
    const char *code;
    const char *name;
    const char *payUnit;
    const char *clientUnit;
    double factor;      // client unit per pay unit
    double quota;       // CONTINGENT
    double rightPrice;  // PRIX_DROIT
    double cutRate;     // flat cutting rate per pay unit
};

// factor converts pay units to client units: 100 pay units of ERS are 90 client units. quota goes
// to CONTINGENT, rightPrice to PRIX_DROIT, and cutRate to the COUPE column of the felling rows in
// Taux_cd.
const Species kSpecies[] = {
    {"SAB", "Sapin baumier", "m3 app.", "m3 sol.", 1.0, 800, 7.50, 12.50},
    {"EPN", "Épinette noire", "m3 app.", "m3 sol.", 1.0, 600, 8.25, 12.75},
    {"PIG", "Pin gris", "m3 app.", "m3 sol.", 1.0, 300, 7.00, 11.75},
    {"ERS", "Érable à sucre", "m3 sol.", "tmv", 0.9, 250, 9.00, 16.00},
    {"BOJ", "Bouleau jaune", "m3 sol.", "tmv", 0.9, 200, 9.50, 16.25},
    {"PET", "Peuplier faux-tremble", "m3 sol.", "tmv", 0.85, 400, 4.50, 10.50},
    {"THO", "Thuya occidental", "m3 app.", "m3 sol.", 1.0, 150, 6.00, 13.25},
};

// Skidding rates per pay unit, for the skidding activities.
constexpr double kSkidManRate = 4.10;
// These three constants appear in both kRates and flatRate, so TAUX and Taux_cd carry the same
// skidding rates.
constexpr double kSkidMachineRate = 7.90;
constexpr double kManualSkidRate = 7.00;

/// Volume of one stem of diameter d cm (m3), used as the per-stem factor of
/// every stem class: pay of a stem sheet = stems × volume × rate per m3.
double stemVolume(int d)
{
    // 0.00075·d² rounded to four decimals. For d = 24 that is 0.432, and for d = 25 it is 0.46875,
    // which rounds to 0.4688. Any diameter under 10 cm gives 0, so small stems earn nothing.
    return d < 10 ? 0.0 : std::round(0.00075 * d * d * 10000.0) / 10000.0;
}

struct Activity {
    const char *code;
    const char *name;
    const char *contract;
    const char *korvoCode;
    double csst;
};

// Each contract code is one of kContracts. csst goes to NO_CSST, and writeReference numbers the
// IDs in this order: ABAT is 1, AVAN is 10.
const Activity kActivities[] = {
    {"ABAT", "Abattage manuel", "C-2026-01", "AB01", 4.52},
    {"DEBP", "Débardage porteur", "C-2026-01", "DB01", 3.10},
    {"DEBH", "Débardage manuel", "C-2026-01", "DB02", 4.52},
    {"DEBR", "Débroussaillage", "C-2026-02", "DR01", 0.0},
    {"ECL", "Éclaircie précommerciale", "C-2026-02", "EP01", 0.0},
    {"PLAN", "Plantation", "C-2026-02", "PL01", 0.0},
    {"MACH", "Location de machinerie", "C-2026-01", "MA01", 0.0},
    {"CONT", "Contrat à forfait", "C-2026-02", "CF01", 0.0},
    {"TECH", "Travaux techniques", "TECH", "TE01", 0.0},
    {"AVAN", "Avance sur paie", "C-2026-01", "AV01", 0.0},
};

struct Rate {
    const char *activity;
    const char *description;
    double rate;  // 9999: the employee's own rate
    const char *type;
    const char *rateClass;
};

// Rates are grouped by activity code. type and rateClass go to TYPE_ACT and CLASSE, and an
// activity may have several rows (ABAT has one for softwood and one for hardwood).
const Rate kRates[] = {
    {"ABAT", "Abattage résineux", 12.50, "H", "Résineux"},
    {"ABAT", "Abattage feuillus", 16.00, "H", "Feuillus"},
    {"DEBP", "Débardage porteur - opérateur", kSkidManRate, "H", "m3"},
    {"DEBP", "Débardage porteur - machine", kSkidMachineRate, "M", "m3"},
    {"DEBH", "Débardage manuel", kManualSkidRate, "H", "m3"},
    {"DEBR", "Débroussaillage à l'hectare", 385.00, "H", "Hectare"},
    {"DEBR", "Débroussaillage à l'heure", 9999.0, "H", "Heure"},
    {"ECL", "Éclaircie précommerciale", 620.00, "H", "Hectare"},
    {"PLAN", "Plantation en récipients", 0.21, "H", "Plant"},
    {"PLAN", "Plantation à racines nues", 0.18, "H", "Plant"},
    {"MACH", "Location débusqueuse", 85.00, "M", "Heure"},
    {"CONT", "Contrat à forfait", 1.00, "C", "Forfait"},
    {"TECH", "Travaux techniques à l'heure", 9999.0, "H", "Heure"},
    {"AVAN", "Avance sur paie", 0.0, "A", "Avance"},
};

struct Contract {
    const char *code;
    const char *name;
};

// TRANSPORT, DROITCOUPE and VENTEBOIS are also the CONTRAT_TR, CONTRAT_DR and CONTRAT_US values in
// CONSTANT.
const Contract kContracts[] = {
    {"C-2026-01", "Aménagement forestier 2026 - récolte"},
    {"C-2026-02", "Aménagement forestier 2026 - sylviculture"},
    {"TECH", "Travaux techniques"},
    {"TRANSPORT", "Transport de bois"},
    {"DROITCOUPE", "Droits de coupe aux propriétaires"},
    {"VENTEBOIS", "Vente de bois aux usines"},
};

struct Employee {
    const char *number;
    const char *name;
    const char *firstName;
    const char *address;
    const char *town;
    const char *postalCode;
    // Kept as text: demoEmployees converts it to a double, while writeEmployees stores the text in
    // EPOURVAC.
    const char *vacationPercent;
    const char *sin;
};

// Company 01 takes the first ten, company 02 the last five.
const Employee kEmployees[] = {
    {"1001", "Tremblay", "Jean", "212, rue Saint-Joseph", "Saint-Raymond", "G3L 1J5", "0.04",
     "999 101 001"},
    {"1002", "Gagnon", "Marc", "58, avenue Morel", "Saint-Raymond", "G3L 1Y2", "0.04",
     "999 101 002"},
    {"1003", "Roy", "Sylvain", "1450, rang du Nord", "Saint-Léonard-de-Portneuf", "G0A 4A0",
     "0.06", "999 101 003"},
    {"1004", "Côté", "Martin", "33, rue Principale", "Rivière-à-Pierre", "G0A 3A0", "0.04",
     "999 101 004"},
    {"1005", "Bouchard", "Éric", "908, route des Pionniers", "Saint-Raymond", "G3L 2A8", "0.04",
     "999 101 005"},
    {"1006", "Gauthier", "Luc", "17, rue des Érables", "Pont-Rouge", "G3H 1B6", "0.06",
     "999 101 006"},
    {"1007", "Morin", "Pierre", "402, rang Saint-Jacques", "Saint-Casimir", "G0A 3L0", "0.04",
     "999 101 007"},
    {"1008", "Lavoie", "Steve", "81, chemin du Lac-Sergent", "Lac-Sergent", "G0A 2J0", "0.04",
     "999 101 008"},
    {"1009", "Bélanger", "Chantal", "26, rue Perrin", "Saint-Raymond", "G3L 1S4", "0.04",
     "999 101 009"},
    {"1010", "Lévesque", "Julie", "5, rue de l'Église", "Saint-Ubalde", "G0A 4L0", "0.06",
     "999 101 010"},
    {"2001", "Fortin", "Denis", "140, rang Notre-Dame", "Saint-Ubalde", "G0A 4L0", "0.04",
     "999 202 001"},
    {"2002", "Pelletier", "Mathieu", "62, rue Tessier", "Saint-Casimir", "G0A 3L0", "0.04",
     "999 202 002"},
    {"2003", "Paquet", "André", "19, route Grand-Capsa", "Pont-Rouge", "G3H 1L5", "0.06",
     "999 202 003"},
    {"2004", "Girard", "Nathalie", "733, rang Saint-Paul", "Saint-Casimir", "G0A 3L0", "0.04",
     "999 202 004"},
    {"2005", "Simard", "Kevin", "11, rue du Moulin", "Saint-Ubalde", "G0A 4L0", "0.04",
     "999 202 005"},
};

// The large profile takes numbers starting with "10" (1001–1010), the other profile "20"
// (2001–2005). The pointers refer to the static array, so they stay valid.
QList<const Employee *> employeesOf(const CompanyProfile &company)
{
    QList<const Employee *> out;
    for (const Employee &e : kEmployees) {
        if (QString::fromLatin1(e.number).startsWith(company.large ? u("10") : u("20")))
            out << &e;
    }
    return out;
}

}  // namespace

// Each pointer from employeesOf is copied into a DemoEmployee of QStrings; fromUtf8 decodes the
// accented literals.
QList<DemoEmployee> demoEmployees(const CompanyProfile &company)
{
    QList<DemoEmployee> out;
    for (const Employee *e : employeesOf(company)) {
        out.append({QString::fromUtf8(e->number), QString::fromUtf8(e->name),
                    QString::fromUtf8(e->firstName), QString::fromUtf8(e->address),
                    QString::fromUtf8(e->town), QString::fromUtf8(e->postalCode),
                    QString::fromUtf8(e->sin), QString::fromUtf8(e->vacationPercent).toDouble()});
    }
    return out;
}

QList<QPair<QString, QString>> demoContracts()
{
    QList<QPair<QString, QString>> out;
    for (const Contract &c : kContracts)
        out.append({QString::fromUtf8(c.code), QString::fromUtf8(c.name)});
    return out;
}

namespace {

/// A ten-character inventory key from "0", "A"–"Z", "1"–"9".
QString randomKey()
{
    // Each of the ten characters is drawn uniformly from the 36 symbols with the global generator,
    // so each run of the demo gets new keys.
    static const QString alphabet = u("0ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789");
    QString key;
    for (int i = 0; i < 10; ++i)
        key += alphabet.at(QRandomGenerator::global()->bounded(alphabet.size()));
    return key;
}

// ---------------------------------------------------------------------------

struct Crew {
    // Seats 0–3 are the fellers, seat 4 the man skidder and seat 5 the machine skidder. An empty
    // string with share 0 marks an unused seat.
    const char *code;
    // Fellers 1–4 then the man and machine skidders: employee, activity, share.
    std::array<const char *, 6> members;
    std::array<const char *, 6> activities;
    // Shares split a seat's production: EQ02's two fellers get 0.5 each, while a lone feller gets
    // 1.0.
    std::array<double, 6> shares;
};

// In EQ02, employee 1007 holds both skidding seats.
const Crew kCrews01[] = {
    {"EQ01", {"1001", "", "", "", "1003", "1004"}, {"ABAT", "", "", "", "DEBP", "DEBP"},
     {1.0, 0, 0, 0, 1.0, 1.0}},
    {"EQ02", {"1005", "1006", "", "", "1007", "1007"}, {"ABAT", "ABAT", "", "", "DEBP", "DEBP"},
     {0.5, 0.5, 0, 0, 1.0, 1.0}},
    {"EQ03", {"1002", "", "", "", "1008", ""}, {"ABAT", "", "", "", "DEBH", ""},
     {1.0, 0, 0, 0, 1.0, 0}},
};

const Crew kCrews02[] = {
    {"EQ21", {"2001", "", "", "", "2002", "2003"}, {"ABAT", "", "", "", "DEBP", "DEBP"},
     {1.0, 0, 0, 0, 1.0, 1.0}},
};

/// Flat rate of one role for a species and activity (Taux_cd): fellers take
/// COUPE, the man skidder DEBARD_H, the machine skidder DEBARD_M.
double flatRate(const Species &species, const QString &activity, int role)
{
    // role follows the Crew seat order. Felling species PET gives 10.50; DEBP gives 4.10 for role
    // 4 and 7.90 for role 5; DEBH gives 7.00 for role 4 and 0 for role 5.
    if (role < 4)
        return activity == u("ABAT") ? species.cutRate : 0.0;
    if (activity == u("DEBP"))
        return role == 4 ? kSkidManRate : kSkidMachineRate;
    if (activity == u("DEBH") && role == 4)
        return kManualSkidRate;
    return 0.0;
}

void writeConstants(RowWriter &w, const CompanyProfile &company, const Period &period)
{
    // One CONSTANT row is built as two parallel lists, so each column added below must be matched
    // by a value pushed at the same position.
    QStringList cols = names({"DATE_DEBUT", "DATE_FIN", "DATE_D_MEM", "DATE_F_MEM",
                              "Date_e_chq", "POS_VAC", "RECH_PROJ1", "RECH_PROJ2",
                              "RECH_PROJ3", "NO_GL_BANQ", "NO_GL_CONT", "NO_GL_MACH",
                              "NO_GL_R1", "NO_GL_R_TR", "NO_GL_D_TR", "NO_GL_D_DR",
                              "CONTRAT_TR", "CONTRAT_DR", "CONTRAT_US", "NO_CAP_TR",
                              "NO_CAP_DR", "NO_CAR_US", "TIGE_PAY_V", "APP_CORDE",
                              "GET_NO_EMP"});
    // The first five values are the period start and end, January 1 and December 31 of the start
    // year, and the period end plus five days. RECH_PROJ1 includes the company code, so company 01
    // gets "01-2026-".
    QVariantList values = {
        textDate(period.start), textDate(period.end),
        textDate(QDate(period.start.year(), 1, 1)), textDate(QDate(period.start.year(), 12, 31)),
        textDate(period.end.addDays(5)), u("4"),
        company.code + u("-2026-"), u("02-2026-"), u("03-2026-"),
        u("10100"), u("52100"), u("52200"), u("40100"), u("40200"), u("51200"), u("51300"),
        u("TRANSPORT"), u("DROITCOUPE"), u("VENTEBOIS"), u("20100"), u("20110"), u("11000"),
        false, u("N"), u("O")};
    // Revenue 4 is vacation pay; revenue 7 ("Prime de nuit") is 3 % of the base.
    // Percentages are fractions, as the pay computes with them.
    for (int n = 1; n <= 20; ++n) {
        cols << QStringLiteral("POUR_REV%1").arg(n);
        // POUR_REV7 is 0.03 and the other nineteen are 0.
        values << (n == 7 ? 0.03 : 0.0);
    }
    const char *deductions[] = {"Mesurage", "Plan conjoint", "Fonds forestier",
                                "Certification FSC", "Chargement"};
    for (int n = 1; n <= 5; ++n) {
        cols << QStringLiteral("DED_INV%1").arg(n) << QStringLiteral("NO_GL_D_I%1").arg(n);
        // DED_INV1–5 get the five names, and NO_GL_D_I1–5 get 51410 to 51450 in steps of 10. These
        // are the accounts "Frais de mesurage" to "Chargement" in the AVANTAGE chart.
        values << u(deductions[n - 1]) << QString::number(51400 + 10 * n);
    }
    // The single row is wrapped in a list, as RowWriter expects.
    w.insert(u("CONSTANT"), cols, {values});

    QStringList tcols = names({"TAUX_KM_C1", "TAUX_KM_C2", "TAUX_KM_C3", "TAUX_KM_C4",
                               "TAUX_KM_C5", "POS_DEPL"});
    QVariantList tvalues = {0.45, 0.50, 0.55, 0.60, 0.65, 5.0};
    for (int n = 1; n <= 10; ++n) {
        tcols << QStringLiteral("REV_TRAN%1").arg(n) << QStringLiteral("REV_HRE%1").arg(n);
        // REV_TRAN is true only for n = 5 and REV_HRE only for n = 1.
        tvalues << (n == 5) << (n == 1);
    }
    w.insert(u("CONST_T"), tcols, {tvalues});

    // Only NO_CIE follows the company; the organisation names and bank numbers are the same for
    // both profiles.
    w.insert(u("VkAccesD"),
             names({"NO_CIE", "NOM_ORGAN", "NOM_ABREG", "NO_TRANSIT", "NO_COMPTE", "NO_FOLIO",
                    "NO_SEQUENT"}),
             {{company.code, u("Groupement forestier de Portneuf"), u("GF PORTNEUF"),
               u("081520123"), u("0000123456"), u("0045678"), u("0001")}});
}

void writeReference(RowWriter &w, const CompanyProfile &company)
{
    QList<QVariantList> rows;
    for (const Contract &c : kContracts)
        rows.append({u(c.code), u(c.name)});
    w.insert(u("CONTRA"), names({"CONUM", "CONOM"}), rows);

    rows.clear();
    int id = 0;
    for (const Activity &a : kActivities)
        rows.append({++id, u(a.code), u(a.name), u(a.contract), u(a.korvoCode), a.csst});
    w.insert(u("ACTIVITE"),
             names({"ID", "CODE_ACT", "NOM_ACT", "CONTRAT", "CODE_KORVO", "NO_CSST"}), rows);

    rows.clear();
    for (const Rate &r : kRates)
        rows.append({u(r.activity), u(r.description), r.rate, u(r.type), u(r.rateClass), 0.0,
                     0.0});
    w.insert(u("TAUX"),
             names({"CODE_ACT", "DESCRIP", "TAUX_CLAS", "TYPE_ACT", "CLASSE", "Nb_unite",
                    "Sous_total"}),
             rows);

    rows.clear();
    for (const Species &s : kSpecies) {
        // The values follow the column order below. Every species gets CAMION_PAY true, DED_POURC1
        // = 1.5 and DED_TAUX2 = 0.35, and the other deduction fields are 0.
        rows.append({u(s.code), u(s.name), u(s.payUnit), s.factor, u(s.clientUnit), s.quota,
                     true, 1.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.35, 0.0, 0.0, 0.0, 0.0, 0.0,
                     s.rightPrice, 0.0});
    }
    w.insert(u("Ess_inv"),
             names({"CODEARB", "ARBRE", "UNITE_PAIE", "FACTEUR_C", "UNITE_CLI", "CONTINGENT",
                    "CAMION_PAY", "DED_POURC1", "DED_POURC2", "DED_POURC3", "DED_POURC4",
                    "DED_POURC5", "DED_TAUX1", "DED_TAUX2", "DED_TAUX3", "DED_TAUX4",
                    "DED_TAUX5", "DED_T_POUR", "DED_T_TAUX", "PRIX_DROIT", "PRIX_PREL"}),
             rows);

    // Measurement rates: each species for felling and both skidding activities.
    QStringList rateCols = names({"ID", "CODEARB", "ACTIVITE", "COUPE", "DEBARD_H", "DEBARD_M",
                                  "DEBARD_SCH", "DEBARD_SCM"});
    // Three families of 48 even diameters each (4 to 98) add 144 columns to the 8 fixed ones, 152
    // in all.
    for (const char *family : {"COUPE", "DEBARD", "CUBE"}) {
        for (int d = 4; d <= 98; d += 2)
            rateCols << QString::fromLatin1(family) + QString::number(d);
    }
    rows.clear();
    id = 0;
    for (const Species &s : kSpecies) {
        // 7 species × 3 activities give 21 rows, with IDs 1 to 21.
        for (const char *activity : {"ABAT", "DEBP", "DEBH"}) {
            const QString act = u(activity);
            const double man = flatRate(s, act, 4);
            const double machine = flatRate(s, act, 5);
            // Each positive skid rate gets a schedule rate 0.50 higher: for DEBP, 4.10 becomes
            // 4.60 and 7.90 becomes 8.40. ABAT rows carry only COUPE = cutRate, and DEBH rows have
            // no machine rates.
            QVariantList row = {++id, u(s.code), act, flatRate(s, act, 0), man, machine,
                                man > 0 ? man + 0.50 : 0.0, machine > 0 ? machine + 0.50 : 0.0};
            for (int family = 0; family < 3; ++family) {
                // All three families receive the same volume for a given diameter, so each row has
                // 8 + 144 = 152 values, matching rateCols.
                for (int d = 4; d <= 98; d += 2)
                    row << stemVolume(d);
            }
            rows.append(row);
        }
    }
    w.insert(u("Taux_cd"), rateCols, rows);

    // Crews.
    rows.clear();
    QStringList crewCols = names({"EQUIPE", "BUCHERON1", "BUCHERON2", "BUCHERON3", "BUCHERON4",
                                  "DEBARD_H", "DEBARD_M", "ACT_BUC1", "ACT_BUC2", "ACT_BUC3",
                                  "ACT_BUC4", "ACT_DEBH", "ACT_DEBM", "PART_BUC1", "PART_BUC2",
                                  "PART_BUC3", "PART_BUC4", "PART_DEBH", "PART_DEBM",
                                  "DATE_MAJ"});
    // Each row is the code, six members, six activities, six shares and a date: 20 values for the
    // 20 crewCols.
    const auto writeCrew = [&](const Crew &c) {
        QVariantList row = {u(c.code)};
        for (const char *m : c.members)
            row << u(m);
        for (const char *a : c.activities)
            row << u(a);
        for (double share : c.shares)
            row << share;
        row << isoDateTime(QDate(2026, 1, 5));
        rows.append(row);
    };
    // The large profile writes crews EQ01–EQ03, the other profile EQ21 only.
    if (company.large) {
        for (const Crew &c : kCrews01)
            writeCrew(c);
    } else {
        for (const Crew &c : kCrews02)
            writeCrew(c);
    }
    w.insert(u("EQUIPE"), crewCols, rows);

    // Projects of this company, with their owners and cutting rights.
    rows.clear();
    QList<QVariantList> rights;
    id = 0;
    for (const Property &p : kProperties) {
        const QString project = u(p.project);
        // Keeps the projects of this company only: company 01 gets five (from PR00000001–4 and
        // PR00000007), company 02 gets two.
        if (!project.startsWith(company.code + QLatin1Char('-')))
            continue;
        // Among the shown properties, only 01-2026-005 ends in "5"; it goes under contract
        // C-2026-02 and every other project under C-2026-01.
        const bool sylviculture = project.endsWith(u("5"));
        rows.append({++id, project, u(ownerOf(p.noAct).name), u(p.noAct),
                     sylviculture ? u("C-2026-02") : u("C-2026-01"), u(p.idProp),
                     id == 4 ? u("N") : u("O"), QString()});
        // Two cutting rights per project; their prices, 7.50 for SAB and 9.00 for ERS, equal those
        // species' rightPrice.
        rights.append({project, u("SAB"), 7.50, 120.0});
        rights.append({project, u("ERS"), 9.00, 60.0});
    }
    w.insert(u("PROJET"),
             names({"ID", "PROJET", "NOMPROJ", "NO_ACT", "CONTRAT", "ID_PROP", "REPORT_I",
                    "ANCIEN_NOM"}),
             rows);
    w.insert(u("Droit_c"), names({"PROJET", "CODEARB", "PRIX", "VOL_ESTIME"}), rights);

    // NO_CLIENT matches the CLIENT numbers of the AVANTAGE files; only BCP has USINE_FACT false.
    w.insert(u("Usine"),
             names({"CODE", "NOM", "NO_CLIENT", "NO_GL", "USINE_FACT", "TRANS_FACT"}),
             {{u("SSM"), u("Scierie Saint-Michel"), u("000301"), u("40100"), true, false},
              {u("SRP"), u("Scierie Rivière-à-Pierre"), u("000302"), u("40100"), true, true},
              {u("PBA"), u("Papetière de la Batiscan"), u("000303"), u("40100"), true, false},
              {u("BCP"), u("Bois de chauffage Portneuf"), u("000304"), u("40100"), false,
               false}});
    w.insert(u("Camion"), names({"CODE", "NOM", "NO_FOUNI"}),
             {{u("T01"), u("Transport Paquet et fils"), u("000401")},
              {u("T02"), u("Camionnage Genest"), u("000402")},
              {u("T03"), u("Transport forestier Delisle"), u("000403")}});
    // Each transport rate is keyed by plant, truck, place code and species.
    w.insert(u("Taux_tr"), names({"USINE", "CAMION", "NO_MUNICIP", "CODEARB", "TAUX"}),
             {{u("SSM"), u("T01"), u("34128"), u("SAB"), 14.50},
              {u("SSM"), u("T01"), u("34128"), u("EPN"), 14.50},
              {u("SRP"), u("T02"), u("34048"), u("SAB"), 9.75},
              {u("PBA"), u("T03"), u("C0101"), u("PET"), 17.25},
              {u("SSM"), u("T03"), u("34060"), u("ERS"), 19.00}});
}

void writeEmployees(RowWriter &w, const CompanyProfile &company)
{
    QList<QVariantList> rows;
    // Unlike demoEmployees, EPOURVAC stays as text here, EVAD is the text "0.00", and every
    // employee is active ("O").
    for (const Employee *e : employeesOf(company)) {
        rows.append({u(e->number), u(e->name), u(e->firstName), u(e->address), u(e->town),
                     u(e->postalCode), u(e->vacationPercent), u("0.00"), u("O"), u(e->sin)});
    }
    w.insert(u("Employ"),
             names({"EPNUM", "EPNOM", "EPNOM2", "EADR", "EVIL", "ECOD", "EPOURVAC", "EVAD",
                    "EACTIF", "EPNAS"}),
             rows);

    // Technicians: the two last employees of the company and the administrator,
    // whose access code is VK-tech's master code.
    const QList<const Employee *> staff = employeesOf(company);
    // 10 fixed columns plus three per revenue for 10 revenues give 40 columns.
    QStringList cols = names({"EPNUM", "EPNOM", "EPNOM2", "EADR", "ACTIF", "MOT_PASSE",
                              "MODIF_HRE", "NB_HRE_PER", "MAX_DED1", "MAX_DED2"});
    for (int n = 1; n <= 10; ++n) {
        cols << QStringLiteral("MAX_REV%1").arg(n) << QStringLiteral("AFF_REV%1").arg(n)
             << QStringLiteral("REV_HRE%1").arg(n);
    }
    rows.clear();
    const auto technician = [&](const QString &number, const QString &name,
                                const QString &firstName, const QString &address,
                                const QString &code, bool admin) {
        // The admin flag goes to MODIF_HRE. MAX_DED1 and MAX_DED2 are 40 and 16 for technicians
        // and 0 for the administrator. Per revenue, MAX_REV is 500 only for revenue 1 of a
        // technician, AFF_REV is true for revenues 1 and 2, and REV_HRE for revenue 1 only: 40
        // values per row.
        QVariantList row = {number, name, firstName, address, u("O"), code, admin, 40.0,
                            admin ? 0.0 : 40.0, admin ? 0.0 : 16.0};
        for (int n = 1; n <= 10; ++n)
            row << (n == 1 && !admin ? 500.0 : 0.0) << (n <= 2) << (n == 1);
        rows.append(row);
    };
    // The administrator row is written first, numbered 9999, with no first name or address.
    technician(u("9999"), u("ADMINISTRATEUR"), QString(), QString(), u("2468"), true);
    int code = 1111;
    // The last two employees of the company get codes 1111 and 2222: 1009 and 1010 for company 01,
    // 2004 and 2005 for company 02.
    for (qsizetype i = staff.size() - 2; i < staff.size(); ++i, code += 1111) {
        const Employee *e = staff.at(i);
        technician(u(e->number), u(e->name), u(e->firstName), u(e->address),
                   QString::number(code), false);
    }
    w.insert(u("EMP_TECH"), cols, rows);
}

void writeMarketing(RowWriter &w, const CompanyProfile &company, const Period &period)
{
    // Only the large profile gets marketing rows; the other company's Invpe, Transact and Livraiso
    // stay empty.
    if (!company.large)
        return;
    // Wood bought from owner 0103 on project 01-2026-004: requested, granted,
    // cut, partly delivered to the sawmill.
    const QString maple = randomKey();
    const QString aspen = randomKey();
    const QDate d = period.start;
    // Maple: 120 requested, 100 granted, 85 cut and skidded, and 41.8 delivered, which is the
    // VOL_NET of the delivery below. Aspen is granted 60 but not cut.
    w.insert(u("Invpe"),
             names({"ID_TRANSAC", "PROJET", "CODEARB", "ID_PROP", "PROVENANCE", "STATUT",
                    "VOL_DEMAND", "VOL_ACCORD", "VOL_COUPE", "VOL_DEBARD", "VOL_LIVRE",
                    "VOL_AJUST", "INV_D_COUP", "INV_D_DEBD", "DROIT_COUP", "DATE_MAJ_I",
                    "DATE_MAJ_F", "REPORT_I", "FACTEUR_C", "ANCIEN_NOM", "Inv_final"}),
             {{maple, u("01-2026-004"), u("ERS"), u("PR00000004"), u("P"), QString(), 120.0,
               100.0, 85.0, 85.0, 41.8, 0.0, 0.0, 0.0, 9.00, isoDateTime(d.addDays(-30)),
               isoDateTime(d.addDays(1)), u("N"), 0.9, QString(), 0.0},
              {aspen, u("01-2026-004"), u("PET"), u("PR00000004"), u("P"), QString(), 60.0,
               60.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 4.50, isoDateTime(d.addDays(-30)),
               isoDateTime(d.addDays(-20)), u("N"), 0.85, QString(), 0.0}});
    // Types D, E and R fall 30, 20 and 6 days before the period start. The R row leaves 43.2 to
    // deliver, which is 85 − 41.8.
    w.insert(u("Transact"),
             names({"ID_TRANSAC", "DATE_TRANS", "TYPE_TRANS", "VOLUME", "VOL_A_LIVR",
                    "LIVREE", "PERIODE", "CAMION", "REMARQUE"}),
             {{maple, isoDateTime(d.addDays(-30)), u("D"), 120.0, 0.0, false, u("2026-2027"),
               QString(), u("Demande du propriétaire")},
              {maple, isoDateTime(d.addDays(-20)), u("E"), 100.0, 0.0, false, u("2026-2027"),
               QString(), QString()},
              {maple, isoDateTime(d.addDays(-6)), u("R"), 85.0, 43.2, false, u("2026-2027"),
               u("T01"), u("À VIDER AU COMPLET")},
              {aspen, isoDateTime(d.addDays(-30)), u("D"), 60.0, 0.0, false, u("2026-2027"),
               QString(), QString()},
              {aspen, isoDateTime(d.addDays(-20)), u("E"), 60.0, 0.0, false, u("2026-2027"),
               QString(), QString()}});
    // One maple delivery, on the day after the period start: 42.5 gross, 41.8 net.
    w.insert(u("Livraiso"),
             names({"NO_LIVRAIS", "ID_TRANSAC", "DATE_LIVRE", "NO_USINE", "NO_CAMION",
                    "NO_CLIENT", "NO_PERMIS", "VOL_BRUT", "VOL_NET", "PRIX_VENTE",
                    "PRIX_TRANS", "PRIX_DROIT", "DEDUCTION1", "DEDUCTION2", "ESTIME",
                    "REFERENCE"}),
             {{u("L-50211"), maple, isoDateTime(d.addDays(1)), u("SSM"), u("T03"), u("O"),
               u("2026-PR-0418"), 42.5, 41.8, 68.00, 19.00, 9.00, 1.02, 0.35, false,
               u("Bille de sciage")}});
}

}  // namespace

// ---------------------------------------------------------------------------

void RowWriter::insert(const QString &table, const QStringList &columns,
                       const QList<QVariantList> &rows)
{
    // Empty rows prepare nothing and run nothing, so the table is not even checked.
    if (rows.isEmpty())
        return;
    QStringList quoted;
    QStringList marks;
    for (const QString &c : columns) {
        // Double quotes make each name an SQL identifier, used exactly as given.
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db_);
    // For Camion the statement is INSERT INTO "Camion" ("CODE","NOM","NO_FOUNI") VALUES (?,?,?).
    const QString sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                            .arg(table, quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (!q.prepare(sql)) {
        throw UserError(QStringLiteral("Erreur de la base de données : %1\n%2")
                            .arg(q.lastError().text(), sql));
    }
    // execBatch binds one list per column.
    for (int c = 0; c < columns.size(); ++c) {
        QVariantList column;
        column.reserve(rows.size());
        for (const QVariantList &row : rows)
            column << (c < row.size() ? row.at(c) : QVariant());
        // Positional binding: the c-th list fills the c-th "?".
        q.addBindValue(column);
    }
    // execBatch runs the statement once per row; the error message names the table.
    if (!q.execBatch()) {
        throw UserError(QStringLiteral("Erreur de la base de données (table %1) : %2")
                            .arg(table, q.lastError().text()));
    }
}

Period Period::weekOf(const QDate &today)
{
    // Qt numbers Monday 1 … Sunday 7; the pay week runs Sunday to Saturday.
    const QDate start = today.addDays(-(today.dayOfWeek() % 7));
    return {start, start.addDays(6)};
}

QString textDate(const QDate &date)
{
    // Zero-padded year, month and day, separated by slashes, the same form as the AVANTAGE pay
    // calendar.
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QString isoDateTime(const QDate &date)
{
    // The date at midnight, in ISO form.
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00");
}

void fillPayDatabase(QSqlDatabase db, const CompanyProfile &company, const Period &period)
{
    // The writers that take w share one RowWriter; writeDemoSheets and addClosedPeriods receive
    // the connection itself.
    RowWriter w(db);
    writeConstants(w, company, period);
    writeReference(w, company);
    writeEmployees(w, company);
    writeDemoSheets(db, company, period);
    writeMarketing(w, company, period);
    addClosedPeriods(db, company, period);
}

void fillGeomaticsDatabase(QSqlDatabase db)
{
    RowWriter w(db);
    QList<QVariantList> rows;
    for (const Municipality &m : kMunicipalities)
        rows.append({u(m.code), u(m.name)});
    w.insert(u("Municipa"), names({"CODE_MUNIC", "NOM_MUNIC"}), rows);

    rows.clear();
    for (const Cadastre &c : kCadastres)
        rows.append({u(c.code), u(c.name)});
    w.insert(u("U_cadast"), names({"Code_cadas", "Nom_cadas"}), rows);

    rows.clear();
    QList<QVariantList> shares;
    // n numbers the owners from 1 and drives their Nas suffix and share count.
    int n = 0;
    for (const Owner &o : kOwners) {
        ++n;
        // An owner's lots are joined with ", ": owner 0101 gets "12-P, 18".
        QStringList lots;
        for (const Property &p : kProperties) {
            if (qstrcmp(p.noAct, o.noAct) == 0)
                lots << u(p.lot);
        }
        // NO_PROD is "P-" plus noAct, and Nas ends with n padded to three digits: the third owner
        // gets "999 303 003".
        rows.append({u(o.noAct), QStringLiteral("P-%1").arg(u(o.noAct)), u(o.name),
                     u(o.address), u(o.town), u(o.postalCode), u(o.phone), QString(),
                     QStringLiteral("999 303 %1").arg(n, 3, 10, QLatin1Char('0')), QString(),
                     lots.join(u(", "))});
        // 1 + n % 3 gives owners 1 to 6 two, three, one, two, three and one shares.
        shares.append({u(o.noAct), 1 + n % 3, u("N")});
    }
    // A cancelled share does not count in the owner's total.
    shares.append({u("0101"), 2, u("O")});
    w.insert(u("Inf_prod"),
             names({"NO_ACT", "NO_PROD", "NOM_PROD", "ADRESSE", "MUNICIP", "CODE_POST",
                    "TEL_RES", "TEL_BUR", "Nas", "Repres", "Liste_lot"}),
             rows);
    w.insert(u("ACTION"), names({"No_act", "Nb_act", "ANNULE"}), shares);

    rows.clear();
    QList<QVariantList> prescriptions;
    QList<QVariantList> lots;
    for (const Property &p : kProperties) {
        // REFERENCE is "O" for property number "1" of an owner; only PR00000002, numbered "2",
        // gets "N".
        const bool reference = qstrcmp(p.noProp, "1") == 0;
        rows.append({u(p.idProp), u(p.noAct), u(p.noProp), u(p.municipality), u(p.cadastre),
                     u(p.range), u(p.lot), u(p.project), u("Plot A"), u("Plot B"),
                     u(p.certified), isoDateTime(QDate(2024, 5, 15)),
                     reference ? u("O") : u("N")});
        prescriptions.append({u(p.idProp), u(p.project), u("Plot A"), u("Plot B")});
        // Every lot gets the same four areas; only the owner, property number and lot change.
        lots.append({u(p.noAct), u(p.noProp), 24.5, 3.2, 1.1, 0.4, u(p.lot)});
    }
    w.insert(u("Inf_prop"),
             names({"Id_prop", "NO_ACT", "NO_PROP", "Municip", "Unite_c", "RANG", "LOT",
                    "No_presc", "Plot1", "Plot2", "Certifie", "DATE_PSG", "REFERENCE"}),
             rows);
    // Each property has one prescription, its pay project, with the same two plot names.
    w.insert(u("Inf_pres"), names({"id_prop", "No_presc", "Plot1", "Plot2"}), prescriptions);
    w.insert(u("List_lot"),
             names({"No_act", "NO_PROP", "Sup_t_b", "Sup_t_a", "Sup_t_r", "Sup_t_p",
                    "Liste_lot"}),
             lots);
}

}  // namespace lumbra::demo::detail
