/*
 * Describes the pay database as one SchemaDef: reference tables (constants, activities, rates,
 * species, crews, projects, mills, trucks, copies of AVANTAGE), pay tables (measurement sheets,
 * work lines, pay summaries, cumulatives, recovery journals), timesheets and deposit settings, the
 * wood-marketing tables, and the scratch tables behind the reports. makePaySchema calls five add…
 * functions in a fixed order, each appending to the same list. Helpers build the column groups
 * that several tables repeat, so paired tables keep identical columns. paySchema() builds it all
 * once and returns that object thereafter.
 */
#include "app/text.h"
#include "data/schema.h"
#include "data/avantage/avantage_schema.h"
#include "data/schema_builder.h"

namespace lumbra::db {

namespace {

using build::Table;
using T = ColumnType;

// Widths shared by many tables: one place to read them.
constexpr int kEmployeeWidth = 12;  // EPNUM: AVANTAGE keys are 4 digits, archives carry 12
// Changing one of these widths changes every column declared with it, in every table at once; a
// few columns carry the same number as a literal instead (PROJET.NO_ACT 4, PROJET.ID_PROP 10) and
// would not follow.
constexpr int kActivityWidth = 6;
constexpr int kProjectWidth = 13;
constexpr int kSpeciesWidth = 15;
constexpr int kCrewWidth = 6;
constexpr int kContractWidth = 10;
constexpr int kTextDateWidth = 10;  // "yyyy/mm/dd"
constexpr int kLedgerWidth = 5;     // AVANTAGE LIVRE.LNUM
constexpr int kSheetWidth = 20;
constexpr int kCodeWidth = 10;      // mills, trucks, AVANTAGE client and supplier numbers
constexpr int kNameWidth = 50;
constexpr int kSinWidth = 19;       // social insurance number, as the deposit detail keeps it

/// The six crew roles of a sheet (measurement sheets and delivery measures):
/// employee, activity, rate and amount of fellers 1–4 and of the two skidders.
Table &crewRoles(Table &t)
{
    // Appends the crew columns in a fixed order, employees and activities first, then prices, then
    // amounts, and returns the same Table so the caller's chain goes on. The three measurement
    // sheets and Mesuliv all take their crew columns from here, so they stay alike; fellers come
    // as families numbered 1 to 4, the two skidder roles as the H and M columns.
    return t.family(u("BUCHERON"), 1, 4, T::Text, kEmployeeWidth)
        .family(u("ACT_BUC"), 1, 4, T::Text, kActivityWidth)
        .text(u("DEBARD_H"), kEmployeeWidth)
        .text(u("DEBARD_M"), kEmployeeWidth)
        .text(u("ACT_DEBH"), kActivityWidth)
        .text(u("ACT_DEBM"), kActivityWidth)
        .family(u("PRIX_BUC"), 1, 4, T::Number)
        .number(u("PRIX_DEBH"))
        .number(u("PRIX_DEBM"))
        .family(u("MONT_C_"), 1, 4, T::Number)
        .number(u("MONT_D_H"))
        .number(u("MONT_D_M"));
}

/// Heading, crew and totals common to the three kinds of measurement sheet.
Table sheet(const char *name)
{
    // Returns a Table still open rather than a TableDef, so each caller appends the columns of its
    // own kind of sheet after the shared ones and calls done() itself.
    Table t(u(name));
    t.text(u("NO_FEUILLE"), kSheetWidth)
        .dateTime(u("DATE_MESU"))
        .text(u("PROJET"), kProjectWidth)
        .text(u("CODEARB"), kSpeciesWidth)
        .text(u("EQUIPE"), kCrewWidth)
        .yesNo(u("REPORT_C"));
    // Totals and the NO_FEUILLE index follow the crew roles, so in each sheet the kind-specific
    // columns come after all of them.
    crewRoles(t)
        .number(u("TOTAL_BRUT"))
        .number(u("TOTAL_RED"))
        .number(u("TOTAL_NET"))
        .index(u("NO_FEUILLE"), {u("NO_FEUILLE")});
    return t;
}

/// Work lines: the current period's (Tra_real) and the archive (TRAV_PAY). A new line
/// takes the ID past both tables' largest, read from their ID index. The lines of the
/// period keep their ID unique; the archive takes its lines without ID (NULL), so
/// there the index only serves that read.
TableDef workLines(const char *name, bool uniqueId)
{
    // Both work-line tables get these columns in this order; only the ID index differs, flagged
    // unique for Tra_real and not for TRAV_PAY. The EPNUM index orders by employee then DATE_FIN,
    // a text date, without the unique flag.
    return Table(u(name))
        .integer(u("ID"))
        .text(u("EPNUM"), kEmployeeWidth)
        .text(u("DATE_FIN"), kTextDateWidth)
        .text(u("CODE_ACT"), kActivityWidth)
        .text(u("PROJET"), kProjectWidth)
        .text(u("CONTRAT"), kContractWidth)
        .text(u("CLASSE"), 25)
        .number(u("TAUX"))
        .number(u("QUANTITE"))
        .number(u("MONTANT"))
        .dateTime(u("DATE_MESU"))
        .text(u("NO_FEUILLE"), kSheetWidth)
        .text(u("CODEARB"), kSpeciesWidth)
        .number(u("VOLUME"))
        .number(u("NB_TIGE_N"))
        .text(u("EQUIPE"), kCrewWidth)
        .yesNo(u("RETARDE"))
        .yesNo(u("PAYE"))
        .yesNo(u("TRANS_PAY"))
        .text(u("TYPE_ACT"), 1)
        .index(u("EPNUM"), {u("EPNUM"), u("DATE_FIN")})
        .index(u("ID"), {u("ID")}, uniqueId)
        .done();
}

/// Pay summaries: the current period's (SDERP, key assigned by the database) and
/// the archive (PAYEE), whose rows are copied in with the ID they had in SDERP, so
/// there the ID is a plain integer and no counter can collide with a copied value.
TableDef payRows(const char *name, bool ownKey)
{
    // The ID column is declared before the chain below because its kind depends on ownKey; every
    // other column is the same for SDERP and PAYEE.
    Table t(u(name));
    if (ownKey)
        t.autoNumber(u("ID"));
    else
        t.integer(u("ID"));
    // The AUTRD and AUTD families are split: suffixes 1 to 10 come early, AUTRD as Currency, while
    // suffixes 11 up to avantage::kOtherCount come after the cumulative columns, both as Number.
    // The EPNUM index orders by employee, contract, then period end, without the unique flag.
    return t.text(u("EPNUM"), kEmployeeWidth)
        .text(u("CONTRAT"), kContractWidth)
        .text(u("DATE_FIN"), kTextDateWidth)
        .number(u("EPOUR_VAC"))
        .family(u("AUTRD"), 1, 10, T::Currency)
        .family(u("AUTD"), 1, 10, T::Number)
        .number(u("VACACC"))
        .number(u("VACPAY"))
        .number(u("VACPAY_P"))
        .number(u("GBRUTHOM"))
        .number(u("GBRUTMAC"))
        .number(u("GBRUTCON"))
        .number(u("AVANCE_H"))
        .number(u("AVANCE_M"))
        .number(u("AVANCE_C"))
        .number(u("TPS"))
        .number(u("TVQ"))
        .shortInt(u("NB_SEMAINE"))
        .number(u("NB_HRE_CHO"))
        .text(u("REMARQUE1"), 35)
        .text(u("REMARQUE2"), 35)
        .yesNo(u("TRANS_PAIE"))
        .yesNo(u("IMPRIME"))
        .number(u("CUM_AV_H"))
        .number(u("CUM_AV_M"))
        .number(u("CUM_AV_C"))
        .number(u("CUM_VAC_AC"))
        .number(u("CUM_VAC_PR"))
        .family(u("AUTRD"), 11, avantage::kOtherCount, T::Number)
        .family(u("AUTD"), 11, avantage::kOtherCount, T::Number)
        .index(u("EPNUM"), {u("EPNUM"), u("CONTRAT"), u("DATE_FIN")})
        .done();
}

// Appends the settings and lookup tables: constants, activities and rates, species, cutting rates,
// crews, projects, mills, trucks, transport rates, and the text copies of the AVANTAGE employees
// and contracts.
void addReferenceTables(SchemaDef &sc)
{
    // The period dates here are text columns of kTextDateWidth, like DATE_FIN of the pay tables,
    // not dateTime columns. POUR_REV is sized by avantage::kOtherCount, NO_GL_D_I and DED_INV are
    // families of five, and RECH_PROJ holds three project numbers.
    sc.tables.push_back(Table(u("CONSTANT"))
                            .text(u("DATE_DEBUT"), kTextDateWidth)
                            .text(u("DATE_FIN"), kTextDateWidth)
                            .text(u("DATE_D_MEM"), kTextDateWidth)
                            .text(u("DATE_F_MEM"), kTextDateWidth)
                            .text(u("Date_e_chq"), kTextDateWidth)
                            .family(u("POUR_REV"), 1, avantage::kOtherCount, T::Number)
                            .text(u("POS_VAC"), 2)
                            .family(u("RECH_PROJ"), 1, 3, T::Text, kProjectWidth)
                            .text(u("NO_GL_BANQ"), kLedgerWidth)
                            .text(u("NO_GL_CONT"), kLedgerWidth)
                            .text(u("NO_GL_MACH"), kLedgerWidth)
                            .text(u("NO_GL_R1"), kLedgerWidth)
                            .text(u("NO_GL_R_TR"), kLedgerWidth)
                            .text(u("NO_GL_D_TR"), kLedgerWidth)
                            .text(u("NO_GL_D_DR"), kLedgerWidth)
                            .family(u("NO_GL_D_I"), 1, 5, T::Text, kLedgerWidth)
                            .text(u("CONTRAT_TR"), kContractWidth)
                            .text(u("CONTRAT_DR"), kContractWidth)
                            .text(u("CONTRAT_US"), kContractWidth)
                            // Payable and receivable accounts chosen in the chart of
                            // accounts; 10 wide so an AVANTAGE reference also fits.
                            .text(u("NO_CAP_TR"), kContractWidth)
                            .text(u("NO_CAP_DR"), kContractWidth)
                            .text(u("NO_CAR_US"), kContractWidth)
                            .family(u("DED_INV"), 1, 5, T::Text, 30)
                            .yesNo(u("TIGE_PAY_V"))
                            .text(u("APP_CORDE"), 1)
                            .text(u("GET_NO_EMP"), 1)
                            .done());

    // CONST_T has no text column and no index: five per-kilometre rates, one position value, and
    // ten yes/no flags each for REV_TRAN and REV_HRE.
    sc.tables.push_back(Table(u("CONST_T"))
                            .family(u("TAUX_KM_C"), 1, 5, T::Number)
                            .number(u("POS_DEPL"))
                            .family(u("REV_TRAN"), 1, 10, T::YesNo)
                            .family(u("REV_HRE"), 1, 10, T::YesNo)
                            .done());

    // CODE_ACT is the unique key; ID is a plain integer with no index and no counter.
    sc.tables.push_back(Table(u("ACTIVITE"))
                            .integer(u("ID"))
                            .text(u("CODE_ACT"), kActivityWidth)
                            .text(u("NOM_ACT"), kNameWidth)
                            .text(u("CONTRAT"), kContractWidth)
                            .text(u("CODE_KORVO"), 4)
                            .number(u("NO_CSST"))
                            .index(u("CODE_ACT"), {u("CODE_ACT")}, true)
                            .done());

    // The five editable columns come first: pay screens lock "the first five".
    sc.tables.push_back(Table(u("TAUX"))
                            .text(u("CODE_ACT"), kActivityWidth)
                            .text(u("DESCRIP"), kNameWidth)
                            .number(u("TAUX_CLAS"))
                            .text(u("TYPE_ACT"), 1)
                            .text(u("CLASSE"), 25)
                            .number(u("Nb_unite"))
                            .number(u("Sous_total"))
                            .index(u("CODE_ACT"), {u("CODE_ACT")})
                            .done());

    // CODEARB carries the unique flag, so one row per species; the five deduction percentages and
    // five deduction rates are two families numbered 1 to 5.
    sc.tables.push_back(Table(u("Ess_inv"))
                            .text(u("CODEARB"), kSpeciesWidth)
                            .text(u("ARBRE"), 40)
                            .text(u("UNITE_PAIE"), 10)
                            .number(u("FACTEUR_C"))
                            .text(u("UNITE_CLI"), 10)
                            .number(u("CONTINGENT"))
                            .yesNo(u("CAMION_PAY"))
                            .family(u("DED_POURC"), 1, 5, T::Number)
                            .family(u("DED_TAUX"), 1, 5, T::Number)
                            .number(u("DED_T_POUR"))
                            .number(u("DED_T_TAUX"))
                            .number(u("PRIX_DROIT"))
                            .number(u("PRIX_PREL"))
                            .index(u("CODEARB"), {u("CODEARB")}, true)
                            .done());

    // The COD_ACT index, on species then activity and flagged unique, allows one rate row per
    // pair; its name matches neither column. The COUPE, DEBARD and CUBE families start at suffix
    // 4, after the single COUPE and DEBARD_ columns.
    sc.tables.push_back(Table(u("Taux_cd"))
                            .text(u("CODEARB"), kSpeciesWidth)
                            .text(u("ACTIVITE"), kActivityWidth)
                            .number(u("COUPE"))
                            .number(u("DEBARD_H"))
                            .number(u("DEBARD_M"))
                            .number(u("DEBARD_SCH"))
                            .number(u("DEBARD_SCM"))
                            .family(u("COUPE"), 4, 98, T::Number, 0, 2)
                            .family(u("DEBARD"), 4, 98, T::Number, 0, 2)
                            .family(u("CUBE"), 4, 98, T::Number, 0, 2)
                            .integer(u("ID"))
                            .index(u("COD_ACT"), {u("CODEARB"), u("ACTIVITE")}, true)
                            .done());

    // A crew holds the same six roles as a sheet's crewRoles (four fellers, two skidder roles) but
    // with shares (PART_) in place of prices and amounts, so it is written out here instead of
    // calling crewRoles.
    sc.tables.push_back(Table(u("EQUIPE"))
                            .text(u("EQUIPE"), kCrewWidth)
                            .family(u("BUCHERON"), 1, 4, T::Text, kEmployeeWidth)
                            .family(u("ACT_BUC"), 1, 4, T::Text, kActivityWidth)
                            .family(u("PART_BUC"), 1, 4, T::Number)
                            .text(u("DEBARD_H"), kEmployeeWidth)
                            .text(u("DEBARD_M"), kEmployeeWidth)
                            .text(u("ACT_DEBH"), kActivityWidth)
                            .text(u("ACT_DEBM"), kActivityWidth)
                            .number(u("PART_DEBH"))
                            .number(u("PART_DEBM"))
                            .dateTime(u("DATE_MAJ"))
                            .index(u("EQUIPE"), {u("EQUIPE")}, true)
                            .done());

    // PROJET carries the unique flag; NO_ACT (4) and ID_PROP (10) are literal widths equal to the
    // land register's action and property key widths.
    sc.tables.push_back(Table(u("PROJET"))
                            .integer(u("ID"))
                            .text(u("PROJET"), kProjectWidth)
                            .text(u("NOMPROJ"), 35)
                            .text(u("NO_ACT"), 4)
                            .text(u("CONTRAT"), kContractWidth)
                            .text(u("ID_PROP"), 10)
                            .text(u("REPORT_I"), 1)
                            .text(u("ANCIEN_NOM"), kProjectWidth)
                            .index(u("PROJET"), {u("PROJET")}, true)
                            .done());

    // Droit_c declares no index, so nothing in the schema stops one project and species from
    // appearing in two rows.
    sc.tables.push_back(Table(u("Droit_c"))
                            .text(u("PROJET"), kProjectWidth)
                            .text(u("CODEARB"), kSpeciesWidth)
                            .number(u("PRIX"))
                            .number(u("VOL_ESTIME"))
                            .done());

    // Usine and Camion are keyed by a CODE of kCodeWidth flagged unique; NO_CLIENT and NO_FOUNI
    // take the same width, wide enough for AVANTAGE client and supplier numbers.
    sc.tables.push_back(Table(u("Usine"))
                            .text(u("CODE"), kCodeWidth)
                            .text(u("NOM"), kNameWidth)
                            .text(u("NO_CLIENT"), kCodeWidth)
                            .text(u("NO_GL"), kLedgerWidth)
                            .yesNo(u("USINE_FACT"))
                            .yesNo(u("TRANS_FACT"))
                            .index(u("CODE"), {u("CODE")}, true)
                            .done());

    sc.tables.push_back(Table(u("Camion"))
                            .text(u("CODE"), kCodeWidth)
                            .text(u("NOM"), kNameWidth)
                            .text(u("NO_FOUNI"), kCodeWidth)
                            .index(u("CODE"), {u("CODE")}, true)
                            .done());

    // Taux_tr has no index; NO_MUNICIP takes kCodeWidth, which is 10, the same as the land
    // register's municipality code.
    sc.tables.push_back(Table(u("Taux_tr"))
                            .text(u("USINE"), kCodeWidth)
                            .text(u("CAMION"), kCodeWidth)
                            .text(u("NO_MUNICIP"), kCodeWidth)
                            .text(u("CODEARB"), kSpeciesWidth)
                            .number(u("TAUX"))
                            .done());

    // Copies of AVANTAGE, every column as text, as wide as AVANTAGE's own fields
    // (no width of ours, so a wider field in a company's files still copies).
    // EPNAS is not in AVANTAGE's copy list but the vacation and advance lists
    // select E.EPNAS from this table.
    sc.tables.push_back(Table(u("Employ"))
                            .text(u("EPNUM"))
                            .text(u("EPNOM"))
                            .text(u("EPNOM2"))
                            .text(u("EADR"))
                            .text(u("EVIL"))
                            .text(u("ECOD"))
                            .text(u("EPOURVAC"))
                            .text(u("EVAD"))
                            .text(u("EACTIF"), 1)
                            .text(u("EPNAS"))
                            .index(u("EPNUM"), {u("EPNUM")})
                            .done());

    // CONUM keeps our contract width while CONOM, like the Employ columns, is given none; the
    // CONUM index has no unique flag.
    sc.tables.push_back(Table(u("CONTRA"))
                            .text(u("CONUM"), kContractWidth)
                            .text(u("CONOM"))
                            .index(u("CONUM"), {u("CONUM")})
                            .done());
}

// Appends the working tables of a pay period: the three measurement sheets, skidding sheets, pay
// employees, current and archived work lines and pay summaries, cumulatives, and the journals that
// carry an operation's changes to AVANTAGE.
void addPayTables(SchemaDef &sc)
{
    // Stacked-wood sheet: after the shared sheet columns, ten piles, each with its length, height
    // and reduction, numbered 1 to 10.
    Table app = sheet("Mesuapp");
    app.number(u("LONGEUR"))
        .family(u("PILE"), 1, 10, T::Text, kSheetWidth)
        .family(u("LONG"), 1, 10, T::Number)
        .family(u("HAUT"), 1, 10, T::Number)
        .family(u("RED"), 1, 10, T::Number);
    sc.tables.push_back(app.done());

    Table tig = sheet("Mesutig");
    // Stem-count sheet: TIGE and RED families are declared with the same range, 10 to 96, and the
    // same further arguments, so each TIGE column has a RED column with the same suffix.
    tig.family(u("TIGE"), 10, 96, T::Number, 0, 2).family(u("RED"), 10, 96, T::Number, 0, 2);
    sc.tables.push_back(tig.done());

    // TIGE_l_k: logs of l feet; suffix 18 holds 5 inches, 6 to 17 their own
    // diameter, 19 weighs nothing.
    Table pmp = sheet("Mesupmp");
    // length takes 8, 10, 12, 14 and 16, giving five families with prefixes TIGE_8_ to TIGE_16_,
    // each over suffixes 6 to 19; for length 12 the first column is TIGE_12_6 and the last
    // TIGE_12_19.
    for (int length = 8; length <= 16; length += 2)
        pmp.family(u("TIGE_") + QString::number(length) + QLatin1Char('_'), 6, 19, T::Number);
    sc.tables.push_back(pmp.done());

    // A skidding sheet carries one man and one machine with their activities and rates rather than
    // the six crew roles, so it is built without sheet() or crewRoles().
    sc.tables.push_back(Table(u("Debardsc"))
                            .text(u("NO_FEUILLE"), kSheetWidth)
                            .dateTime(u("DATE_MESU"))
                            .text(u("PROJET"), kProjectWidth)
                            .text(u("CODEARB"), kSpeciesWidth)
                            .text(u("EQUIPE"), kCrewWidth)
                            .text(u("HOMME"), kEmployeeWidth)
                            .text(u("MACHINE"), kEmployeeWidth)
                            .text(u("ACT_H"), kActivityWidth)
                            .text(u("ACT_M"), kActivityWidth)
                            .number(u("TAUX_H"))
                            .number(u("TAUX_M"))
                            .number(u("VOLUME"))
                            .number(u("VOL_COUPE"))
                            .number(u("VOL_DEBARD"))
                            .number(u("TOTAL_NET"))
                            .yesNo(u("REPORT_I"))
                            .index(u("NO_FEUILLE"), {u("NO_FEUILLE")})
                            .done());

    // EFLAGDED and EFLAGREV are text columns as wide as avantage::kOtherCount, the same count that
    // sizes the EFIXREV, EFIXEMP and EPRCEMP families below; neither index has the unique flag.
    sc.tables.push_back(Table(u("Emp_pay"))
                            .text(u("EPNUM"), kEmployeeWidth)
                            .text(u("EPNOM"), 30)
                            .text(u("EADR"), kNameWidth)
                            .text(u("EVIL"), 30)
                            .text(u("ECOD"), 10)
                            .text(u("EPNAS"), kSinWidth)
                            .number(u("EPOURVAC"))
                            .text(u("EFLAGDED"), avantage::kOtherCount)
                            .text(u("EFLAGREV"), avantage::kOtherCount)
                            .number(u("TAUX"))
                            .number(u("NB_SEMAINE"))
                            .number(u("NB_HRS_ASS"))
                            .number(u("VAC_ACC_PR"))
                            .yesNo(u("TPS"))
                            .yesNo(u("TVQ"))
                            .text(u("MEMO_PAIE"))
                            .family(u("EFIXREV"), 1, avantage::kOtherCount, T::Number)
                            .family(u("EFIXEMP"), 1, avantage::kOtherCount, T::Number)
                            .family(u("EPRCEMP"), 1, avantage::kOtherCount, T::Number)
                            .index(u("EPNUM"), {u("EPNUM")})
                            .index(u("EPNOM"), {u("EPNOM")})
                            .done());

    // Each period table and its archive come from the same helper, so rows copy from Tra_real to
    // TRAV_PAY and from SDERP to PAYEE column for column; the flags give the period tables alone
    // the unique ID index and the counted key.
    sc.tables.push_back(workLines("Tra_real", true));
    sc.tables.push_back(payRows("SDERP", true));
    sc.tables.push_back(workLines("TRAV_PAY", false));
    sc.tables.push_back(payRows("PAYEE", false));

    // CUMULE has its own counted ID; its index on employee then contract has no unique flag, so
    // the schema allows several rows for one pair.
    sc.tables.push_back(Table(u("CUMULE"))
                            .autoNumber(u("ID"))
                            .text(u("EPNUM"), kEmployeeWidth)
                            .text(u("NO_CONTRAT"), kContractWidth)
                            .number(u("REV_BRUT_H"))
                            .number(u("REV_BRUT_M"))
                            .number(u("REV_BRUT_C"))
                            .number(u("AVANCE_H"))
                            .number(u("AVANCE_M"))
                            .number(u("AVANCE_C"))
                            .number(u("AV_PREC_H"))
                            .number(u("AV_PREC_M"))
                            .number(u("AV_PREC_C"))
                            .number(u("VAC_ACC_C"))
                            .number(u("VAC_PAYE_C"))
                            .number(u("VAC_PAYE_P"))
                            .family(u("C_REV_S"), 1, avantage::kOtherCount, T::Number)
                            .family(u("C_DED_S"), 1, avantage::kOtherCount, T::Number)
                            .number(u("TPS"))
                            .number(u("TVQ"))
                            .index(u("EPNUM"), {u("EPNUM"), u("NO_CONTRAT")})
                            .done());

    // Changes of the AVANTAGE vacation balance (EMPLOY.EVAD) decided by a committed
    // operation and not yet applied to the AVANTAGE file: committed with the pay
    // changes, applied, then cleared, so each balance changes exactly once.
    sc.tables.push_back(Table(u("EVAD_JOURNAL"))
                            .autoNumber(u("ID"))
                            .text(u("EPNUM"), kEmployeeWidth)
                            .number(u("EVAD_AVANT"))
                            .number(u("EVAD_APRES"))
                            .done());

    // Running totals of AVANTAGE suppliers (FOURNI.FACM, FACA, FACD) that a payable of
    // the pay transfer adds to: noted before the payable is posted, cleared once the
    // totals are written; a stopped transfer's notes are finished by the next one.
    sc.tables.push_back(Table(u("FOURNI_JOURNAL"))
                            .autoNumber(u("ID"))
                            .text(u("FNUM"), 10)
                            .text(u("PCOMPTE"), 10)
                            .number(u("MONTANT"))
                            .number(u("FACM_AVANT"))
                            .number(u("FACA_AVANT"))
                            .number(u("FACD_AVANT"))
                            .done());

    // Closed periods whose pays were taken back out of the cumulatives: a period is
    // reversed once, so a second reversal would take its pays out twice.
    sc.tables.push_back(Table(u("RENVERSEMENT"))
                            .text(u("DATE_FIN"), kTextDateWidth)
                            .dateTime(u("FAIT_LE"))
                            .index(u("DATE_FIN"), {u("DATE_FIN")}, true)
                            .done());

    // What the copies of the AVANTAGE employees and contracts (Employ, CONTRA) were
    // taken from: the file's size, modification time (nanoseconds since 1970) and
    // record count. An opening copies again only when the file no longer matches.
    sc.tables.push_back(Table(u("COPIE_AVANTAGE"))
                            .text(u("FICHIER"), 12)
                            .integer(u("TAILLE"))
                            .integer(u("MODIFIE"))
                            .integer(u("NB_ENREG"))
                            .index(u("FICHIER"), {u("FICHIER")}, true)
                            .done());
}

// Appends the tables of the technicians' timesheets and of the deposit file: employees with their
// limits, daily time lines, a half-hour grid per employee and day, and the deposit's originator
// settings and payment list.
void addTimesheetTables(SchemaDef &sc)
{
    // EMP_TECH has no EPNUM index, only one on EPNOM without the unique flag.
    sc.tables.push_back(Table(u("EMP_TECH"))
                            .text(u("EPNUM"), kEmployeeWidth)
                            .text(u("EPNOM"), 30)
                            .text(u("EPNOM2"), 30)
                            .text(u("EADR"), kNameWidth)
                            .text(u("ACTIF"), 1)
                            .text(u("MOT_PASSE"), 20)
                            .yesNo(u("MODIF_HRE"))
                            .number(u("NB_HRE_PER"))
                            .family(u("MAX_REV"), 1, 10, T::Number)
                            .family(u("AFF_REV"), 1, 10, T::YesNo)
                            .family(u("REV_HRE"), 1, 10, T::YesNo)
                            .number(u("MAX_DED1"))
                            .number(u("MAX_DED2"))
                            .index(u("EPNOM"), {u("EPNOM")})
                            .done());

    // ID here is text 10 wide, not an integer; the EPNUM index orders by employee then Date_jour,
    // a text date of kTextDateWidth.
    sc.tables.push_back(Table(u("Feuille_t"))
                            .text(u("ID"), 10)
                            .text(u("EPNUM"), kEmployeeWidth)
                            .text(u("Date_jour"), kTextDateWidth)
                            .text(u("CODE_ACT"), kActivityWidth)
                            .text(u("PROJET"), kProjectWidth)
                            .text(u("CONTRAT"), kContractWidth)
                            .text(u("TYPE_ACT"), 1)
                            .number(u("QUANTITE"))
                            .number(u("MONTANT"))
                            .family(u("KM_CLASSE"), 1, 5, T::Number)
                            .family(u("REV_SUP"), 1, 10, T::Number)
                            .family(u("DED_SUP"), 1, 10, T::Number)
                            .text(u("REMARQUE"))
                            .integer(u("Couleur"))
                            .yesNo(u("Trans_pay"))
                            .index(u("EPNUM"), {u("EPNUM"), u("Date_jour")})
                            .done());

    // One slot per half hour from 06:00 to 18:00: P holds the line's ID, C its colour.
    Table day(u("Horaire_j"));
    // minutes runs 360, 390, …, 1080 inclusive, 25 values; 390 gives hour 390 / 60 = 6 and minute
    // 390 % 60 = 30, each padded to two digits, so "0630".
    QStringList halfHours;
    for (int minutes = 6 * 60; minutes <= 18 * 60; minutes += 30)
        halfHours << QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0'))
                         .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    // All 25 P columns are declared first, then all 25 C columns, so P0600 to P1800 precede C0600
    // to C1800 in the table.
    for (const QString &hhmm : halfHours)
        day.text(QLatin1Char('P') + hhmm, 10);
    for (const QString &hhmm : halfHours)
        day.number(QLatin1Char('C') + hhmm);
    // EPNUM here is declared 4 wide, not kEmployeeWidth, and the counted ID comes after the grid
    // columns; the index orders by employee then day.
    sc.tables.push_back(day.text(u("EPNUM"), 4)
                            .dateTime(u("DATE_JOUR"))
                            .autoNumber(u("ID"))
                            .index(u("EPNUM"), {u("EPNUM"), u("DATE_JOUR")})
                            .done());

    // Originator settings of the deposit file; widths are those of its fields.
    sc.tables.push_back(Table(u("VkAccesD"))
                            .text(u("NO_CIE"), 10)
                            .text(u("NOM_ORGAN"), 30)
                            .text(u("NOM_ABREG"), 15)
                            .text(u("NO_TRANSIT"), 9)
                            .text(u("NO_COMPTE"), 10)
                            .text(u("NO_FOLIO"), 12)
                            .text(u("NO_SEQUENT"), 4)
                            .done());

    // The deposit's payment list: NAS takes kSinWidth, and TRANSIT and FOLIO the widths 9 and 12
    // also used by VkAccesD and TEMP_DEP.
    sc.tables.push_back(Table(u("VkAccesD_liste"))
                            .integer(u("ID"))
                            .text(u("NOM_EMPL"), 30)
                            .text(u("TRANSIT"), 9)
                            .text(u("FOLIO"), 12)
                            .number(u("MONTANT"))
                            .text(u("NAS"), kSinWidth)
                            .done());
}

// Appends the wood-marketing tables: inventory lines per project and species, transactions,
// deliveries, and the crew measures of a delivery.
void addMarketingTables(SchemaDef &sc)
{
    // Invpe has a counted ID_INVPE key; ID_TRANSAC and ID_PROP are text 10 wide, and the PROJET
    // index, on project then species, has no unique flag.
    sc.tables.push_back(Table(u("Invpe"))
                            .autoNumber(u("ID_INVPE"))
                            .text(u("ID_TRANSAC"), 10)
                            .text(u("PROJET"), kProjectWidth)
                            .text(u("CODEARB"), kSpeciesWidth)
                            .text(u("ID_PROP"), 10)
                            .text(u("PROVENANCE"), 1)
                            .text(u("STATUT"), 2)
                            .number(u("VOL_DEMAND"))
                            .number(u("VOL_ACCORD"))
                            .number(u("VOL_COUPE"))
                            .number(u("VOL_DEBARD"))
                            .number(u("VOL_LIVRE"))
                            .number(u("VOL_AJUST"))
                            .number(u("INV_D_COUP"))
                            .number(u("INV_D_DEBD"))
                            .number(u("DROIT_COUP"))
                            .dateTime(u("DATE_MAJ_I"))
                            .dateTime(u("DATE_MAJ_F"))
                            .text(u("REPORT_I"), 1)
                            .number(u("FACTEUR_C"))
                            .text(u("ANCIEN_NOM"), kProjectWidth)
                            .number(u("Inv_final"))
                            .index(u("ID_TRANSAC"), {u("ID_TRANSAC")})
                            .index(u("PROJET"), {u("PROJET"), u("CODEARB")})
                            .done());

    // Transact and Livraiso both index ID_TRANSAC, the text link between a transaction and its
    // deliveries; neither index has the unique flag.
    sc.tables.push_back(Table(u("Transact"))
                            .text(u("ID_TRANSAC"), 10)
                            .dateTime(u("DATE_TRANS"))
                            .text(u("TYPE_TRANS"), 1)
                            .number(u("VOLUME"))
                            .number(u("VOL_A_LIVR"))
                            .yesNo(u("LIVREE"))
                            .text(u("PERIODE"), 20)
                            .text(u("CAMION"), kCodeWidth)
                            .text(u("REMARQUE"))
                            .text(u("USINE"), kCodeWidth)
                            .dateTime(u("DATE_A_LIV"))
                            .text(u("AM_PM"), 4)
                            .text(u("VOYAGE"), 20)
                            .text(u("CEDULE"), 20)
                            .index(u("ID_TRANSAC"), {u("ID_TRANSAC")})
                            .done());

    // NO_LIVRAIS takes kSheetWidth, as in Mesuliv, so one delivery number fits both; the five
    // DEDUCTION amounts are a family and the three Ref_ columns take kCodeWidth.
    sc.tables.push_back(Table(u("Livraiso"))
                            .text(u("NO_LIVRAIS"), kSheetWidth)
                            .text(u("ID_TRANSAC"), 10)
                            .dateTime(u("DATE_LIVRE"))
                            .text(u("NO_USINE"), kCodeWidth)
                            .text(u("NO_CAMION"), kCodeWidth)
                            .text(u("NO_CLIENT"), kCodeWidth)
                            .text(u("NO_PERMIS"), 20)
                            .number(u("VOL_BRUT"))
                            .number(u("VOL_NET"))
                            .number(u("PRIX_VENTE"))
                            .number(u("PRIX_TRANS"))
                            .number(u("PRIX_DROIT"))
                            .number(u("EXTRA_TRAN"))
                            .number(u("EXTRA_TAUX"))
                            .family(u("DEDUCTION"), 1, 5, T::Number)
                            .number(u("DED_TRANS1"))
                            .yesNo(u("ESTIME"))
                            .yesNo(u("CAMION_PAY"))
                            .yesNo(u("DROIT_PAY"))
                            .yesNo(u("USINE_PAY"))
                            .text(u("Ref_cap_c"), kCodeWidth)
                            .text(u("Ref_cap_d"), kCodeWidth)
                            .text(u("Ref_car_u"), kCodeWidth)
                            .text(u("REFERENCE"))
                            .index(u("NO_LIVRAIS"), {u("NO_LIVRAIS")})
                            .index(u("ID_TRANSAC"), {u("ID_TRANSAC")})
                            .done());

    Table liv(u("Mesuliv"));
    // Delivery measures take the crew columns through crewRoles after their own heading, but none
    // of the totals or measures that sheet() adds.
    liv.text(u("NO_LIVRAIS"), kSheetWidth).yesNo(u("Cree")).text(u("EQUIPE"), kCrewWidth);
    crewRoles(liv).index(u("NO_LIVRAIS"), {u("NO_LIVRAIS")});
    sc.tables.push_back(liv.done());
}

// Appends the work tables that lists and reports fill: vacations, deposit statement, delivery
// schedule, inventory, owner letters and statements, the multi-column financial table and a
// contract list.
void addScratchTables(SchemaDef &sc)
{
    // Epnom is 64 wide, wider than the 30 of Emp_pay.EPNOM; both indexes end with CONTRAT, so one
    // employee's contracts sort together.
    sc.tables.push_back(Table(u("Tmp_vac"))
                            .text(u("CONTRAT"), kContractWidth)
                            .number(u("VAC_A_P_C"))
                            .text(u("Epnum"), kEmployeeWidth)
                            .text(u("Epnom"), 64)
                            .number(u("Epourvac"))
                            .text(u("Enas"), kSinWidth)
                            .text(u("Nomcontrat"), kNameWidth)
                            .number(u("Vac_acc_p"))
                            .number(u("Vac_pay_p"))
                            .number(u("Vac_acc_c"))
                            .number(u("Vac_pay_c"))
                            .index(u("Epnum"), {u("Epnum"), u("CONTRAT")})
                            .index(u("Epnom"), {u("Epnom"), u("CONTRAT")})
                            .done());

    // TEMP_DEP keeps its dates and NB_SEMAINE as text; all its single amounts are declared in the
    // loop below.
    Table dep(u("TEMP_DEP"));
    dep.text(u("EPNUM"), kEmployeeWidth)
        .text(u("EPNOM"), 64)
        .text(u("EADR"), kNameWidth)
        .text(u("EVIL"), 30)
        .text(u("ECOD"), 10)
        .text(u("ENAS"), kSinWidth)
        .text(u("No_tps"), 20)
        .text(u("No_tvq"), 20)
        .text(u("DATE_DEBUT"), kTextDateWidth)
        .text(u("DATE_FIN"), kTextDateWidth)
        .text(u("NB_SEMAINE"), 5)
        .text(u("TYPE_PAIE"), 1)
        .text(u("REMARQUE"))
        .text(u("REM_GEN"));
    // Each name becomes a Number column in list order, the period's amounts first, then the
    // C-prefixed totals; names keep the case written here.
    for (const char *name :
         {"SALAIRE", "MACHINE", "CONTRAT", "VACANCE", "VAC_ACC", "VAC_PAYE", "TPS", "TVQ", "RRQ",
          "RQAP", "RPAQ", "RPDB", "FSTQ", "IMPOT_FED", "IMPOT_PROV", "ASS_EMPL", "Ass_groupe",
          "AUT_DEDUCT", "AUT_REV_NI", "REV_SUP_IM", "TOT_REV_IM", "TOT_RETENU", "SAL_NET",
          "MONTANT_DU", "NB_HRS_ASS", "Diff_p_h", "Diff_p_m", "Diff_p_c", "C_SALAIRE",
          "C_machine", "C_CONTRAT", "C_VACANCE", "C_tps", "C_tvq", "C_RRQ", "C_RQAP", "C_RPAQ",
          "C_Rpdb", "C_FSTQ", "C_IMP_FED", "C_IMP_PRO", "C_ASS_EMPL", "C_ass_cole", "C_AUT_DEDU",
          "C_AUT_R_NI", "C_REV_S_IM", "C_TOT_REV", "C_RETENU_T", "C_SAL_NET", "C_MONT_DU",
          "C_NB_HRS_A", "C_gagne_h", "C_gagne_m", "C_gagne_c", "C_paye_h", "C_paye_m",
          "C_PAYE_C", "C_prov_h", "C_prov_m", "C_prov_c", "C_av_h", "C_av_m", "C_av_c",
          "C_brut_t_m", "C_brut_t_c", "Cbrut_hom", "Cbrut_mac", "Cbrut_con", "Cavance_h",
          "Cavance_m", "Cavance_c", "Cav_prec_m", "Cav_prec_c", "CVAC_ACC_C", "CVAC_AN_PR"})
        dep.number(u(name));
    // The four families are all sized by avantage::kOtherCount, like the later AUTRD and AUTD
    // columns of the pay summaries.
    dep.family(u("REV_SUP"), 1, avantage::kOtherCount, T::Number)
        .family(u("DED_SUP"), 1, avantage::kOtherCount, T::Number)
        .family(u("C_REV"), 1, avantage::kOtherCount, T::Number)
        .family(u("C_DED"), 1, avantage::kOtherCount, T::Number)
        .text(u("TRANSIT"), 9)
        .text(u("FOLIO"), 12)
        .number(u("MONTANT"))
        .text(u("INST_BANQ"), kNameWidth)
        .text(u("BANQ_CAIS"), 10)
        // The table has no activity column: its index named CODE_ACT is the
        // statement's grouping, by employee.
        .index(u("CODE_ACT"), {u("EPNUM")})
        .index(u("EPNUM"), {u("EPNUM")})
        .index(u("EPNOM"), {u("EPNOM")})
        .index(u("TRANSIT"), {u("TRANSIT"), u("FOLIO")});
    sc.tables.push_back(dep.done());

    // Tmp_ced holds even its dates, DATE_TRANS and DATE_A_LIV, as text with no width; only VOLUME
    // and VOL_A_LIVR are numbers, declared between the two loops.
    Table ced(u("Tmp_ced"));
    for (const char *name : {"ID_TRANSAC", "DATE_TRANS", "DATE_A_LIV", "TYPE_TRANS", "USINE",
                             "CAMION", "AM_PM", "VOYAGE", "REMARQUE", "CEDULE"})
        ced.text(u(name));
    ced.number(u("VOLUME")).number(u("VOL_A_LIVR"));
    for (const char *name : {"Nom_camion", "Nom_usine", "CODEARB", "PROJET", "NOM_PROJET",
                             "NOM_ESS", "UNITE_C", "RANG", "LOT", "CERTIFIE", "NO_ACT",
                             "MUNICIPAL", "NOM_PROD", "TEL_RES", "TEL_BUR", "ADRESSE",
                             "CODE_POST", "VILLE"})
        ced.text(u(name));
    // Wood not yet delivered, listed by owner, project and species.
    ced.index(u("Non_livre"), {u("NOM_PROD"), u("PROJET"), u("CODEARB"), u("DATE_TRANS")});
    sc.tables.push_back(ced.done());

    Table inv(u("Tmp_inv"));
    // Names and place columns take widths of their own (Municipal and Unite_c 60), while Projet
    // and Codearb use the shared widths.
    inv.text(u("Nom"), 60).text(u("Nom_proj"), 35).text(u("Projet"), kProjectWidth)
        .text(u("Codearb"), kSpeciesWidth);
    for (const char *name : {"Vol_coupe", "Vol_debard", "Vol_livre", "Vol_ajust", "Vol_a_deb",
                             "Vol_a_livr", "Vol_final", "Inv_debut"})
        inv.number(u(name));
    inv.text(u("No_act"), 4)
        .text(u("No_prop"), 10)
        .text(u("Id_prop"), 10)
        .text(u("Municipal"), 60)
        .text(u("Unite_c"), 60)
        .text(u("Rang"), 20)
        .text(u("Lot"), 20)
        .text(u("Provenance"), 1)
        .text(u("Statut"), 2)  // second group break of the by-species reports
        // The six presentations of the inventory report, first group then second.
        .index(u("NOM"), {u("Nom"), u("Codearb")})
        .index(u("PROJET"), {u("Projet"), u("Codearb")})
        .index(u("CODEARB"), {u("Codearb"), u("Nom")})
        .index(u("CODEARB_P"), {u("Codearb"), u("Projet")})
        .index(u("MUNICIPAL"), {u("Municipal"), u("Codearb")})
        .index(u("CODEARB_M"), {u("Codearb"), u("Municipal")});
    sc.tables.push_back(inv.done());

    // Tmp_r1 holds one wide row per letter, journal or statement line; its first text columns,
    // declared in this loop, have no width.
    Table r1(u("Tmp_r1"));
    for (const char *name : {"TYPE_TRANS", "DATE_LIVRE", "NO_LIVRAIS", "NOM_PROD", "NO_ACT",
                             "ADRESSE", "VILLE", "MUNICIPAL", "CODE_POST", "TEL_RES", "PROJET",
                             "ESSENCE", "USINE", "CAMION", "Cadastre", "RANG", "LOT",
                             "Ref_cap_c", "Ref_cap_d", "Ref_car_u", "No_cheque", "PASSE",
                             "Raison"})
        r1.text(u(name));
    for (const char *name : {"VOL_BRUT", "VOL_LIVRE", "Mont_droit", "Mont_fact", "Mont_t_fac",
                             "Mont_a_pay"})
        r1.number(u(name));
    // Five deduction amounts as one family, the same count as Livraiso's DEDUCTION family.
    r1.family(u("Mont_ded"), 1, 5, T::Number);
    for (const char *name : {"TPS", "TVQ", "Tps_ded", "Tvq_ded", "Financeme", "Solde_date"})
        r1.number(u(name));
    // Three families numbered 1 to 15: a species, its volume and its contract volume per suffix.
    r1.text(u("Periode"))
        .family(u("Essence"), 1, 15, T::Text, kSpeciesWidth)
        .family(u("Volume"), 1, 15, T::Number)
        .family(u("Vol_cont"), 1, 15, T::Number);
    // Sup_t_b to Sup_t_p repeat the lot-area column names of the land register's List_lot.
    for (const char *name : {"Vol_demand", "Vol_alloue", "Vol_realis", "Vol_refuse",
                             "Vol_annule", "Vol_non_pr", "Sup_t_b", "Sup_t_a", "Sup_t_r",
                             "Sup_t_p"})
        r1.number(u(name));
    r1.text(u("Liste_lot"))
        // Letters go out one per owner and lot; journals by page; the owner's
        // statement runs by owner then date, for its running balance.
        .index(u("LETTRE"), {u("NOM_PROD"), u("NO_ACT"), u("Cadastre"), u("RANG"), u("LOT")})
        .index(u("PASSE"), {u("PASSE"), u("DATE_LIVRE")})
        .index(u("DATE_LIVRE"), {u("NO_ACT"), u("DATE_LIVRE")});
    sc.tables.push_back(r1.done());

    // SECTION2 is the running number of a heading: an integer, so that heading 10
    // sorts after heading 9 in the Section order.
    sc.tables.push_back(Table(u("tmp_mult"))
                            .text(u("TYPE"), 2)
                            .text(u("SECTION1"), 1)
                            .integer(u("SECTION2"))
                            .text(u("DESCRIP1"), 40)
                            .text(u("DESCRIP2"), 40)
                            .text(u("DESCRIP3"), 40)
                            .text(u("NO_GL"), kLedgerWidth)
                            .family(u("Montant"), 1, 10, T::Number)
                            .number(u("MONT_TOTAL"))
                            .family(u("Resultat"), 1, 10, T::Number)
                            .number(u("RESUL_TOT"))
                            .index(u("Section"), {u("SECTION1"), u("SECTION2"), u("NO_GL")})
                            .done());

    // A two-column contract list, CONUM then CONOM; unlike CONTRA, CONOM has a width here and
    // there is no index.
    sc.tables.push_back(Table(u("tmp_m_c"))
                            .text(u("CONUM"), kContractWidth)
                            .text(u("CONOM"), kNameWidth)
                            .done());
}

// The five add… calls share one SchemaDef and each appends, so changing their order changes the
// order of sc.tables.
SchemaDef makePaySchema()
{
    SchemaDef sc;
    addReferenceTables(sc);
    addPayTables(sc);
    addTimesheetTables(sc);
    addMarketingTables(sc);
    addScratchTables(sc);
    return sc;
}

}  // namespace

const SchemaDef &paySchema()
{
    // Function-local static: C++ initialises it once, on the first call, even under concurrent
    // calls; every caller gets a reference to that object, which lives until the program ends.
    static const SchemaDef schema = makePaySchema();
    return schema;
}

}  // namespace lumbra::db
