#include "data/schema.h"
#include "data/avantage/avantage_schema.h"
#include "data/schema_builder.h"

namespace lumbra::db {

namespace {

using build::Table;
using T = ColumnType;

QString s(const char *text)
{
    return QString::fromLatin1(text);
}

// Widths shared by many tables: one place to read them.
constexpr int kEmployeeWidth = 12;  // EPNUM: AVANTAGE keys are 4 digits, archives carry 12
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
    return t.family(s("BUCHERON"), 1, 4, T::Text, kEmployeeWidth)
        .family(s("ACT_BUC"), 1, 4, T::Text, kActivityWidth)
        .text(s("DEBARD_H"), kEmployeeWidth)
        .text(s("DEBARD_M"), kEmployeeWidth)
        .text(s("ACT_DEBH"), kActivityWidth)
        .text(s("ACT_DEBM"), kActivityWidth)
        .family(s("PRIX_BUC"), 1, 4, T::Number)
        .number(s("PRIX_DEBH"))
        .number(s("PRIX_DEBM"))
        .family(s("MONT_C_"), 1, 4, T::Number)
        .number(s("MONT_D_H"))
        .number(s("MONT_D_M"));
}

/// Heading, crew and totals common to the three kinds of measurement sheet.
Table sheet(const char *name)
{
    Table t(s(name));
    t.text(s("NO_FEUILLE"), kSheetWidth)
        .dateTime(s("DATE_MESU"))
        .text(s("PROJET"), kProjectWidth)
        .text(s("CODEARB"), kSpeciesWidth)
        .text(s("EQUIPE"), kCrewWidth)
        .yesNo(s("REPORT_C"));
    crewRoles(t)
        .number(s("TOTAL_BRUT"))
        .number(s("TOTAL_RED"))
        .number(s("TOTAL_NET"))
        .index(s("NO_FEUILLE"), {s("NO_FEUILLE")});
    return t;
}

/// Work lines: the current period's (Tra_real) and the archive (TRAV_PAY).
TableDef workLines(const char *name)
{
    return Table(s(name))
        .integer(s("ID"))
        .text(s("EPNUM"), kEmployeeWidth)
        .text(s("DATE_FIN"), kTextDateWidth)
        .text(s("CODE_ACT"), kActivityWidth)
        .text(s("PROJET"), kProjectWidth)
        .text(s("CONTRAT"), kContractWidth)
        .text(s("CLASSE"), 25)
        .number(s("TAUX"))
        .number(s("QUANTITE"))
        .number(s("MONTANT"))
        .dateTime(s("DATE_MESU"))
        .text(s("NO_FEUILLE"), kSheetWidth)
        .text(s("CODEARB"), kSpeciesWidth)
        .number(s("VOLUME"))
        .number(s("NB_TIGE_N"))
        .text(s("EQUIPE"), kCrewWidth)
        .yesNo(s("RETARDE"))
        .yesNo(s("PAYE"))
        .yesNo(s("TRANS_PAY"))
        .text(s("TYPE_ACT"), 1)
        .index(s("EPNUM"), {s("EPNUM"), s("DATE_FIN")})
        .done();
}

/// Pay summaries: the current period's (SDERP, key assigned by the database) and
/// the archive (PAYEE), whose rows are copied in with the ID they had in SDERP, so
/// there the ID is a plain integer and no counter can collide with a copied value.
TableDef payRows(const char *name, bool ownKey)
{
    Table t(s(name));
    if (ownKey)
        t.autoNumber(s("ID"));
    else
        t.integer(s("ID"));
    return t.text(s("EPNUM"), kEmployeeWidth)
        .text(s("CONTRAT"), kContractWidth)
        .text(s("DATE_FIN"), kTextDateWidth)
        .number(s("EPOUR_VAC"))
        .family(s("AUTRD"), 1, 10, T::Currency)
        .family(s("AUTD"), 1, 10, T::Number)
        .number(s("VACACC"))
        .number(s("VACPAY"))
        .number(s("VACPAY_P"))
        .number(s("GBRUTHOM"))
        .number(s("GBRUTMAC"))
        .number(s("GBRUTCON"))
        .number(s("AVANCE_H"))
        .number(s("AVANCE_M"))
        .number(s("AVANCE_C"))
        .number(s("TPS"))
        .number(s("TVQ"))
        .shortInt(s("NB_SEMAINE"))
        .number(s("NB_HRE_CHO"))
        .text(s("REMARQUE1"), 35)
        .text(s("REMARQUE2"), 35)
        .yesNo(s("TRANS_PAIE"))
        .yesNo(s("IMPRIME"))
        .number(s("CUM_AV_H"))
        .number(s("CUM_AV_M"))
        .number(s("CUM_AV_C"))
        .number(s("CUM_VAC_AC"))
        .number(s("CUM_VAC_PR"))
        .family(s("AUTRD"), 11, avantage::kOtherCount, T::Number)
        .family(s("AUTD"), 11, avantage::kOtherCount, T::Number)
        .index(s("EPNUM"), {s("EPNUM"), s("CONTRAT"), s("DATE_FIN")})
        .done();
}

void addReferenceTables(SchemaDef &sc)
{
    sc.tables.push_back(Table(s("CONSTANT"))
                            .text(s("DATE_DEBUT"), kTextDateWidth)
                            .text(s("DATE_FIN"), kTextDateWidth)
                            .text(s("DATE_D_MEM"), kTextDateWidth)
                            .text(s("DATE_F_MEM"), kTextDateWidth)
                            .text(s("Date_e_chq"), kTextDateWidth)
                            .family(s("POUR_REV"), 1, avantage::kOtherCount, T::Number)
                            .text(s("POS_VAC"), 2)
                            .family(s("RECH_PROJ"), 1, 3, T::Text, kProjectWidth)
                            .text(s("NO_GL_BANQ"), kLedgerWidth)
                            .text(s("NO_GL_CONT"), kLedgerWidth)
                            .text(s("NO_GL_MACH"), kLedgerWidth)
                            .text(s("NO_GL_R1"), kLedgerWidth)
                            .text(s("NO_GL_R_TR"), kLedgerWidth)
                            .text(s("NO_GL_D_TR"), kLedgerWidth)
                            .text(s("NO_GL_D_DR"), kLedgerWidth)
                            .family(s("NO_GL_D_I"), 1, 5, T::Text, kLedgerWidth)
                            .text(s("CONTRAT_TR"), kContractWidth)
                            .text(s("CONTRAT_DR"), kContractWidth)
                            .text(s("CONTRAT_US"), kContractWidth)
                            // Payable and receivable accounts chosen in the chart of
                            // accounts; 10 wide so an AVANTAGE reference also fits.
                            .text(s("NO_CAP_TR"), kContractWidth)
                            .text(s("NO_CAP_DR"), kContractWidth)
                            .text(s("NO_CAR_US"), kContractWidth)
                            .family(s("DED_INV"), 1, 5, T::Text, 30)
                            .yesNo(s("TIGE_PAY_V"))
                            .text(s("APP_CORDE"), 1)
                            .text(s("GET_NO_EMP"), 1)
                            .done());

    sc.tables.push_back(Table(s("CONST_T"))
                            .family(s("TAUX_KM_C"), 1, 5, T::Number)
                            .number(s("POS_DEPL"))
                            .family(s("REV_TRAN"), 1, 10, T::YesNo)
                            .family(s("REV_HRE"), 1, 10, T::YesNo)
                            .done());

    sc.tables.push_back(Table(s("ACTIVITE"))
                            .integer(s("ID"))
                            .text(s("CODE_ACT"), kActivityWidth)
                            .text(s("NOM_ACT"), kNameWidth)
                            .text(s("CONTRAT"), kContractWidth)
                            .text(s("CODE_KORVO"), 4)
                            .number(s("NO_CSST"))
                            .index(s("CODE_ACT"), {s("CODE_ACT")}, true)
                            .done());

    // The five editable columns come first: pay screens lock "the first five".
    sc.tables.push_back(Table(s("TAUX"))
                            .text(s("CODE_ACT"), kActivityWidth)
                            .text(s("DESCRIP"), kNameWidth)
                            .number(s("TAUX_CLAS"))
                            .text(s("TYPE_ACT"), 1)
                            .text(s("CLASSE"), 25)
                            .number(s("Nb_unite"))
                            .number(s("Sous_total"))
                            .index(s("CODE_ACT"), {s("CODE_ACT")})
                            .done());

    sc.tables.push_back(Table(s("Ess_inv"))
                            .text(s("CODEARB"), kSpeciesWidth)
                            .text(s("ARBRE"), 40)
                            .text(s("UNITE_PAIE"), 10)
                            .number(s("FACTEUR_C"))
                            .text(s("UNITE_CLI"), 10)
                            .number(s("CONTINGENT"))
                            .yesNo(s("CAMION_PAY"))
                            .family(s("DED_POURC"), 1, 5, T::Number)
                            .family(s("DED_TAUX"), 1, 5, T::Number)
                            .number(s("DED_T_POUR"))
                            .number(s("DED_T_TAUX"))
                            .number(s("PRIX_DROIT"))
                            .number(s("PRIX_PREL"))
                            .index(s("CODEARB"), {s("CODEARB")}, true)
                            .done());

    sc.tables.push_back(Table(s("Taux_cd"))
                            .text(s("CODEARB"), kSpeciesWidth)
                            .text(s("ACTIVITE"), kActivityWidth)
                            .number(s("COUPE"))
                            .number(s("DEBARD_H"))
                            .number(s("DEBARD_M"))
                            .number(s("DEBARD_SCH"))
                            .number(s("DEBARD_SCM"))
                            .family(s("COUPE"), 4, 98, T::Number, 0, 2)
                            .family(s("DEBARD"), 4, 98, T::Number, 0, 2)
                            .family(s("CUBE"), 4, 98, T::Number, 0, 2)
                            .integer(s("ID"))
                            .index(s("COD_ACT"), {s("CODEARB"), s("ACTIVITE")}, true)
                            .done());

    sc.tables.push_back(Table(s("EQUIPE"))
                            .text(s("EQUIPE"), kCrewWidth)
                            .family(s("BUCHERON"), 1, 4, T::Text, kEmployeeWidth)
                            .family(s("ACT_BUC"), 1, 4, T::Text, kActivityWidth)
                            .family(s("PART_BUC"), 1, 4, T::Number)
                            .text(s("DEBARD_H"), kEmployeeWidth)
                            .text(s("DEBARD_M"), kEmployeeWidth)
                            .text(s("ACT_DEBH"), kActivityWidth)
                            .text(s("ACT_DEBM"), kActivityWidth)
                            .number(s("PART_DEBH"))
                            .number(s("PART_DEBM"))
                            .dateTime(s("DATE_MAJ"))
                            .index(s("EQUIPE"), {s("EQUIPE")}, true)
                            .done());

    sc.tables.push_back(Table(s("PROJET"))
                            .integer(s("ID"))
                            .text(s("PROJET"), kProjectWidth)
                            .text(s("NOMPROJ"), 35)
                            .text(s("NO_ACT"), 4)
                            .text(s("CONTRAT"), kContractWidth)
                            .text(s("ID_PROP"), 10)
                            .text(s("REPORT_I"), 1)
                            .text(s("ANCIEN_NOM"), kProjectWidth)
                            .index(s("PROJET"), {s("PROJET")}, true)
                            .done());

    sc.tables.push_back(Table(s("Droit_c"))
                            .text(s("PROJET"), kProjectWidth)
                            .text(s("CODEARB"), kSpeciesWidth)
                            .number(s("PRIX"))
                            .number(s("VOL_ESTIME"))
                            .done());

    sc.tables.push_back(Table(s("Usine"))
                            .text(s("CODE"), kCodeWidth)
                            .text(s("NOM"), kNameWidth)
                            .text(s("NO_CLIENT"), kCodeWidth)
                            .text(s("NO_GL"), kLedgerWidth)
                            .yesNo(s("USINE_FACT"))
                            .yesNo(s("TRANS_FACT"))
                            .index(s("CODE"), {s("CODE")}, true)
                            .done());

    sc.tables.push_back(Table(s("Camion"))
                            .text(s("CODE"), kCodeWidth)
                            .text(s("NOM"), kNameWidth)
                            .text(s("NO_FOUNI"), kCodeWidth)
                            .index(s("CODE"), {s("CODE")}, true)
                            .done());

    sc.tables.push_back(Table(s("Taux_tr"))
                            .text(s("USINE"), kCodeWidth)
                            .text(s("CAMION"), kCodeWidth)
                            .text(s("NO_MUNICIP"), kCodeWidth)
                            .text(s("CODEARB"), kSpeciesWidth)
                            .number(s("TAUX"))
                            .done());

    // Copies of AVANTAGE, every column as text, as wide as AVANTAGE's own fields
    // (no width of ours, so a wider field in a company's files still copies).
    // EPNAS is not in AVANTAGE's copy list but the vacation and advance lists
    // select E.EPNAS from this table.
    sc.tables.push_back(Table(s("Employ"))
                            .text(s("EPNUM"))
                            .text(s("EPNOM"))
                            .text(s("EPNOM2"))
                            .text(s("EADR"))
                            .text(s("EVIL"))
                            .text(s("ECOD"))
                            .text(s("EPOURVAC"))
                            .text(s("EVAD"))
                            .text(s("EACTIF"), 1)
                            .text(s("EPNAS"))
                            .index(s("EPNUM"), {s("EPNUM")})
                            .done());

    sc.tables.push_back(Table(s("CONTRA"))
                            .text(s("CONUM"), kContractWidth)
                            .text(s("CONOM"))
                            .index(s("CONUM"), {s("CONUM")})
                            .done());
}

void addPayTables(SchemaDef &sc)
{
    Table app = sheet("Mesuapp");
    app.number(s("LONGEUR"))
        .family(s("PILE"), 1, 10, T::Text, kSheetWidth)
        .family(s("LONG"), 1, 10, T::Number)
        .family(s("HAUT"), 1, 10, T::Number)
        .family(s("RED"), 1, 10, T::Number);
    sc.tables.push_back(app.done());

    Table tig = sheet("Mesutig");
    tig.family(s("TIGE"), 10, 96, T::Number, 0, 2).family(s("RED"), 10, 96, T::Number, 0, 2);
    sc.tables.push_back(tig.done());

    // TIGE_l_k: logs of l feet; suffix 18 holds 5 inches, 6 to 17 their own
    // diameter, 19 weighs nothing.
    Table pmp = sheet("Mesupmp");
    for (int length = 8; length <= 16; length += 2)
        pmp.family(s("TIGE_") + QString::number(length) + QLatin1Char('_'), 6, 19, T::Number);
    sc.tables.push_back(pmp.done());

    sc.tables.push_back(Table(s("Debardsc"))
                            .text(s("NO_FEUILLE"), kSheetWidth)
                            .dateTime(s("DATE_MESU"))
                            .text(s("PROJET"), kProjectWidth)
                            .text(s("CODEARB"), kSpeciesWidth)
                            .text(s("EQUIPE"), kCrewWidth)
                            .text(s("HOMME"), kEmployeeWidth)
                            .text(s("MACHINE"), kEmployeeWidth)
                            .text(s("ACT_H"), kActivityWidth)
                            .text(s("ACT_M"), kActivityWidth)
                            .number(s("TAUX_H"))
                            .number(s("TAUX_M"))
                            .number(s("VOLUME"))
                            .number(s("VOL_COUPE"))
                            .number(s("VOL_DEBARD"))
                            .number(s("TOTAL_NET"))
                            .yesNo(s("REPORT_I"))
                            .index(s("NO_FEUILLE"), {s("NO_FEUILLE")})
                            .done());

    sc.tables.push_back(Table(s("Emp_pay"))
                            .text(s("EPNUM"), kEmployeeWidth)
                            .text(s("EPNOM"), 30)
                            .text(s("EADR"), kNameWidth)
                            .text(s("EVIL"), 30)
                            .text(s("ECOD"), 10)
                            .text(s("EPNAS"), kSinWidth)
                            .number(s("EPOURVAC"))
                            .text(s("EFLAGDED"), avantage::kOtherCount)
                            .text(s("EFLAGREV"), avantage::kOtherCount)
                            .number(s("TAUX"))
                            .number(s("NB_SEMAINE"))
                            .number(s("NB_HRS_ASS"))
                            .number(s("VAC_ACC_PR"))
                            .yesNo(s("TPS"))
                            .yesNo(s("TVQ"))
                            .text(s("MEMO_PAIE"))
                            .family(s("EFIXREV"), 1, avantage::kOtherCount, T::Number)
                            .family(s("EFIXEMP"), 1, avantage::kOtherCount, T::Number)
                            .family(s("EPRCEMP"), 1, avantage::kOtherCount, T::Number)
                            .index(s("EPNUM"), {s("EPNUM")})
                            .index(s("EPNOM"), {s("EPNOM")})
                            .done());

    sc.tables.push_back(workLines("Tra_real"));
    sc.tables.push_back(payRows("SDERP", true));
    sc.tables.push_back(workLines("TRAV_PAY"));
    sc.tables.push_back(payRows("PAYEE", false));

    sc.tables.push_back(Table(s("CUMULE"))
                            .autoNumber(s("ID"))
                            .text(s("EPNUM"), kEmployeeWidth)
                            .text(s("NO_CONTRAT"), kContractWidth)
                            .number(s("REV_BRUT_H"))
                            .number(s("REV_BRUT_M"))
                            .number(s("REV_BRUT_C"))
                            .number(s("AVANCE_H"))
                            .number(s("AVANCE_M"))
                            .number(s("AVANCE_C"))
                            .number(s("AV_PREC_H"))
                            .number(s("AV_PREC_M"))
                            .number(s("AV_PREC_C"))
                            .number(s("VAC_ACC_C"))
                            .number(s("VAC_PAYE_C"))
                            .number(s("VAC_PAYE_P"))
                            .family(s("C_REV_S"), 1, avantage::kOtherCount, T::Number)
                            .family(s("C_DED_S"), 1, avantage::kOtherCount, T::Number)
                            .number(s("TPS"))
                            .number(s("TVQ"))
                            .index(s("EPNUM"), {s("EPNUM"), s("NO_CONTRAT")})
                            .done());

    // Changes of the AVANTAGE vacation balance (EMPLOY.EVAD) decided by a committed
    // operation and not yet applied to the AVANTAGE file: committed with the pay
    // changes, applied, then cleared, so each balance changes exactly once.
    sc.tables.push_back(Table(s("EVAD_JOURNAL"))
                            .autoNumber(s("ID"))
                            .text(s("EPNUM"), kEmployeeWidth)
                            .number(s("EVAD_AVANT"))
                            .number(s("EVAD_APRES"))
                            .done());

    // Running totals of AVANTAGE suppliers (FOURNI.FACM, FACA, FACD) that a payable of
    // the pay transfer adds to: noted before the payable is posted, cleared once the
    // totals are written; a stopped transfer's notes are finished by the next one.
    sc.tables.push_back(Table(s("FOURNI_JOURNAL"))
                            .autoNumber(s("ID"))
                            .text(s("FNUM"), 10)
                            .text(s("PCOMPTE"), 10)
                            .number(s("MONTANT"))
                            .number(s("FACM_AVANT"))
                            .number(s("FACA_AVANT"))
                            .number(s("FACD_AVANT"))
                            .done());

    // Closed periods whose pays were taken back out of the cumulatives: a period is
    // reversed once, so a second reversal would take its pays out twice.
    sc.tables.push_back(Table(s("RENVERSEMENT"))
                            .text(s("DATE_FIN"), kTextDateWidth)
                            .dateTime(s("FAIT_LE"))
                            .index(s("DATE_FIN"), {s("DATE_FIN")}, true)
                            .done());

    // What the copies of the AVANTAGE employees and contracts (Employ, CONTRA) were
    // taken from: the file's size, modification time (nanoseconds since 1970) and
    // record count. An opening copies again only when the file no longer matches.
    sc.tables.push_back(Table(s("COPIE_AVANTAGE"))
                            .text(s("FICHIER"), 12)
                            .integer(s("TAILLE"))
                            .integer(s("MODIFIE"))
                            .integer(s("NB_ENREG"))
                            .index(s("FICHIER"), {s("FICHIER")}, true)
                            .done());
}

void addTimesheetTables(SchemaDef &sc)
{
    sc.tables.push_back(Table(s("EMP_TECH"))
                            .text(s("EPNUM"), kEmployeeWidth)
                            .text(s("EPNOM"), 30)
                            .text(s("EPNOM2"), 30)
                            .text(s("EADR"), kNameWidth)
                            .text(s("ACTIF"), 1)
                            .text(s("MOT_PASSE"), 20)
                            .yesNo(s("MODIF_HRE"))
                            .number(s("NB_HRE_PER"))
                            .family(s("MAX_REV"), 1, 10, T::Number)
                            .family(s("AFF_REV"), 1, 10, T::YesNo)
                            .family(s("REV_HRE"), 1, 10, T::YesNo)
                            .number(s("MAX_DED1"))
                            .number(s("MAX_DED2"))
                            .index(s("EPNOM"), {s("EPNOM")})
                            .done());

    sc.tables.push_back(Table(s("Feuille_t"))
                            .text(s("ID"), 10)
                            .text(s("EPNUM"), kEmployeeWidth)
                            .text(s("Date_jour"), kTextDateWidth)
                            .text(s("CODE_ACT"), kActivityWidth)
                            .text(s("PROJET"), kProjectWidth)
                            .text(s("CONTRAT"), kContractWidth)
                            .text(s("TYPE_ACT"), 1)
                            .number(s("QUANTITE"))
                            .number(s("MONTANT"))
                            .family(s("KM_CLASSE"), 1, 5, T::Number)
                            .family(s("REV_SUP"), 1, 10, T::Number)
                            .family(s("DED_SUP"), 1, 10, T::Number)
                            .text(s("REMARQUE"))
                            .integer(s("Couleur"))
                            .yesNo(s("Trans_pay"))
                            .index(s("EPNUM"), {s("EPNUM"), s("Date_jour")})
                            .done());

    // One slot per half hour from 06:00 to 18:00: P holds the line's ID, C its colour.
    Table day(s("Horaire_j"));
    QStringList halfHours;
    for (int minutes = 6 * 60; minutes <= 18 * 60; minutes += 30)
        halfHours << QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0'))
                         .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    for (const QString &hhmm : halfHours)
        day.text(QLatin1Char('P') + hhmm, 10);
    for (const QString &hhmm : halfHours)
        day.number(QLatin1Char('C') + hhmm);
    sc.tables.push_back(day.text(s("EPNUM"), 4)
                            .dateTime(s("DATE_JOUR"))
                            .autoNumber(s("ID"))
                            .index(s("EPNUM"), {s("EPNUM"), s("DATE_JOUR")})
                            .done());

    // Originator settings of the deposit file; widths are those of its fields.
    sc.tables.push_back(Table(s("VkAccesD"))
                            .text(s("NO_CIE"), 10)
                            .text(s("NOM_ORGAN"), 30)
                            .text(s("NOM_ABREG"), 15)
                            .text(s("NO_TRANSIT"), 9)
                            .text(s("NO_COMPTE"), 10)
                            .text(s("NO_FOLIO"), 12)
                            .text(s("NO_SEQUENT"), 4)
                            .done());

    sc.tables.push_back(Table(s("VkAccesD_liste"))
                            .integer(s("ID"))
                            .text(s("NOM_EMPL"), 30)
                            .text(s("TRANSIT"), 9)
                            .text(s("FOLIO"), 12)
                            .number(s("MONTANT"))
                            .text(s("NAS"), kSinWidth)
                            .done());
}

void addMarketingTables(SchemaDef &sc)
{
    sc.tables.push_back(Table(s("Invpe"))
                            .autoNumber(s("ID_INVPE"))
                            .text(s("ID_TRANSAC"), 10)
                            .text(s("PROJET"), kProjectWidth)
                            .text(s("CODEARB"), kSpeciesWidth)
                            .text(s("ID_PROP"), 10)
                            .text(s("PROVENANCE"), 1)
                            .text(s("STATUT"), 2)
                            .number(s("VOL_DEMAND"))
                            .number(s("VOL_ACCORD"))
                            .number(s("VOL_COUPE"))
                            .number(s("VOL_DEBARD"))
                            .number(s("VOL_LIVRE"))
                            .number(s("VOL_AJUST"))
                            .number(s("INV_D_COUP"))
                            .number(s("INV_D_DEBD"))
                            .number(s("DROIT_COUP"))
                            .dateTime(s("DATE_MAJ_I"))
                            .dateTime(s("DATE_MAJ_F"))
                            .text(s("REPORT_I"), 1)
                            .number(s("FACTEUR_C"))
                            .text(s("ANCIEN_NOM"), kProjectWidth)
                            .number(s("Inv_final"))
                            .index(s("ID_TRANSAC"), {s("ID_TRANSAC")})
                            .index(s("PROJET"), {s("PROJET"), s("CODEARB")})
                            .done());

    sc.tables.push_back(Table(s("Transact"))
                            .text(s("ID_TRANSAC"), 10)
                            .dateTime(s("DATE_TRANS"))
                            .text(s("TYPE_TRANS"), 1)
                            .number(s("VOLUME"))
                            .number(s("VOL_A_LIVR"))
                            .yesNo(s("LIVREE"))
                            .text(s("PERIODE"), 20)
                            .text(s("CAMION"), kCodeWidth)
                            .text(s("REMARQUE"))
                            .text(s("USINE"), kCodeWidth)
                            .dateTime(s("DATE_A_LIV"))
                            .text(s("AM_PM"), 4)
                            .text(s("VOYAGE"), 20)
                            .text(s("CEDULE"), 20)
                            .index(s("ID_TRANSAC"), {s("ID_TRANSAC")})
                            .done());

    sc.tables.push_back(Table(s("Livraiso"))
                            .text(s("NO_LIVRAIS"), kSheetWidth)
                            .text(s("ID_TRANSAC"), 10)
                            .dateTime(s("DATE_LIVRE"))
                            .text(s("NO_USINE"), kCodeWidth)
                            .text(s("NO_CAMION"), kCodeWidth)
                            .text(s("NO_CLIENT"), kCodeWidth)
                            .text(s("NO_PERMIS"), 20)
                            .number(s("VOL_BRUT"))
                            .number(s("VOL_NET"))
                            .number(s("PRIX_VENTE"))
                            .number(s("PRIX_TRANS"))
                            .number(s("PRIX_DROIT"))
                            .number(s("EXTRA_TRAN"))
                            .number(s("EXTRA_TAUX"))
                            .family(s("DEDUCTION"), 1, 5, T::Number)
                            .number(s("DED_TRANS1"))
                            .yesNo(s("ESTIME"))
                            .yesNo(s("CAMION_PAY"))
                            .yesNo(s("DROIT_PAY"))
                            .yesNo(s("USINE_PAY"))
                            .text(s("Ref_cap_c"), kCodeWidth)
                            .text(s("Ref_cap_d"), kCodeWidth)
                            .text(s("Ref_car_u"), kCodeWidth)
                            .text(s("REFERENCE"))
                            .index(s("NO_LIVRAIS"), {s("NO_LIVRAIS")})
                            .index(s("ID_TRANSAC"), {s("ID_TRANSAC")})
                            .done());

    Table liv(s("Mesuliv"));
    liv.text(s("NO_LIVRAIS"), kSheetWidth).yesNo(s("Cree")).text(s("EQUIPE"), kCrewWidth);
    crewRoles(liv).index(s("NO_LIVRAIS"), {s("NO_LIVRAIS")});
    sc.tables.push_back(liv.done());
}

void addScratchTables(SchemaDef &sc)
{
    sc.tables.push_back(Table(s("Tmp_vac"))
                            .text(s("CONTRAT"), kContractWidth)
                            .number(s("VAC_A_P_C"))
                            .text(s("Epnum"), kEmployeeWidth)
                            .text(s("Epnom"), 64)
                            .number(s("Epourvac"))
                            .text(s("Enas"), kSinWidth)
                            .text(s("Nomcontrat"), kNameWidth)
                            .number(s("Vac_acc_p"))
                            .number(s("Vac_pay_p"))
                            .number(s("Vac_acc_c"))
                            .number(s("Vac_pay_c"))
                            .index(s("Epnum"), {s("Epnum"), s("CONTRAT")})
                            .index(s("Epnom"), {s("Epnom"), s("CONTRAT")})
                            .done());

    Table dep(s("TEMP_DEP"));
    dep.text(s("EPNUM"), kEmployeeWidth)
        .text(s("EPNOM"), 64)
        .text(s("EADR"), kNameWidth)
        .text(s("EVIL"), 30)
        .text(s("ECOD"), 10)
        .text(s("ENAS"), kSinWidth)
        .text(s("No_tps"), 20)
        .text(s("No_tvq"), 20)
        .text(s("DATE_DEBUT"), kTextDateWidth)
        .text(s("DATE_FIN"), kTextDateWidth)
        .text(s("NB_SEMAINE"), 5)
        .text(s("TYPE_PAIE"), 1)
        .text(s("REMARQUE"))
        .text(s("REM_GEN"));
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
        dep.number(s(name));
    dep.family(s("REV_SUP"), 1, avantage::kOtherCount, T::Number)
        .family(s("DED_SUP"), 1, avantage::kOtherCount, T::Number)
        .family(s("C_REV"), 1, avantage::kOtherCount, T::Number)
        .family(s("C_DED"), 1, avantage::kOtherCount, T::Number)
        .text(s("TRANSIT"), 9)
        .text(s("FOLIO"), 12)
        .number(s("MONTANT"))
        .text(s("INST_BANQ"), kNameWidth)
        .text(s("BANQ_CAIS"), 10)
        // The table has no activity column: its index named CODE_ACT is the
        // statement's grouping, by employee.
        .index(s("CODE_ACT"), {s("EPNUM")})
        .index(s("EPNUM"), {s("EPNUM")})
        .index(s("EPNOM"), {s("EPNOM")})
        .index(s("TRANSIT"), {s("TRANSIT"), s("FOLIO")});
    sc.tables.push_back(dep.done());

    Table ced(s("Tmp_ced"));
    for (const char *name : {"ID_TRANSAC", "DATE_TRANS", "DATE_A_LIV", "TYPE_TRANS", "USINE",
                             "CAMION", "AM_PM", "VOYAGE", "REMARQUE", "CEDULE"})
        ced.text(s(name));
    ced.number(s("VOLUME")).number(s("VOL_A_LIVR"));
    for (const char *name : {"Nom_camion", "Nom_usine", "CODEARB", "PROJET", "NOM_PROJET",
                             "NOM_ESS", "UNITE_C", "RANG", "LOT", "CERTIFIE", "NO_ACT",
                             "MUNICIPAL", "NOM_PROD", "TEL_RES", "TEL_BUR", "ADRESSE",
                             "CODE_POST", "VILLE"})
        ced.text(s(name));
    // Wood not yet delivered, listed by owner, project and species.
    ced.index(s("Non_livre"), {s("NOM_PROD"), s("PROJET"), s("CODEARB"), s("DATE_TRANS")});
    sc.tables.push_back(ced.done());

    Table inv(s("Tmp_inv"));
    inv.text(s("Nom"), 60).text(s("Nom_proj"), 35).text(s("Projet"), kProjectWidth)
        .text(s("Codearb"), kSpeciesWidth);
    for (const char *name : {"Vol_coupe", "Vol_debard", "Vol_livre", "Vol_ajust", "Vol_a_deb",
                             "Vol_a_livr", "Vol_final", "Inv_debut"})
        inv.number(s(name));
    inv.text(s("No_act"), 4)
        .text(s("No_prop"), 10)
        .text(s("Id_prop"), 10)
        .text(s("Municipal"), 60)
        .text(s("Unite_c"), 60)
        .text(s("Rang"), 20)
        .text(s("Lot"), 20)
        .text(s("Provenance"), 1)
        .text(s("Statut"), 2)  // second group break of the by-species reports
        // The six presentations of the inventory report, first group then second.
        .index(s("NOM"), {s("Nom"), s("Codearb")})
        .index(s("PROJET"), {s("Projet"), s("Codearb")})
        .index(s("CODEARB"), {s("Codearb"), s("Nom")})
        .index(s("CODEARB_P"), {s("Codearb"), s("Projet")})
        .index(s("MUNICIPAL"), {s("Municipal"), s("Codearb")})
        .index(s("CODEARB_M"), {s("Codearb"), s("Municipal")});
    sc.tables.push_back(inv.done());

    Table r1(s("Tmp_r1"));
    for (const char *name : {"TYPE_TRANS", "DATE_LIVRE", "NO_LIVRAIS", "NOM_PROD", "NO_ACT",
                             "ADRESSE", "VILLE", "MUNICIPAL", "CODE_POST", "TEL_RES", "PROJET",
                             "ESSENCE", "USINE", "CAMION", "Cadastre", "RANG", "LOT",
                             "Ref_cap_c", "Ref_cap_d", "Ref_car_u", "No_cheque", "PASSE",
                             "Raison"})
        r1.text(s(name));
    for (const char *name : {"VOL_BRUT", "VOL_LIVRE", "Mont_droit", "Mont_fact", "Mont_t_fac",
                             "Mont_a_pay"})
        r1.number(s(name));
    r1.family(s("Mont_ded"), 1, 5, T::Number);
    for (const char *name : {"TPS", "TVQ", "Tps_ded", "Tvq_ded", "Financeme", "Solde_date"})
        r1.number(s(name));
    r1.text(s("Periode"))
        .family(s("Essence"), 1, 15, T::Text, kSpeciesWidth)
        .family(s("Volume"), 1, 15, T::Number)
        .family(s("Vol_cont"), 1, 15, T::Number);
    for (const char *name : {"Vol_demand", "Vol_alloue", "Vol_realis", "Vol_refuse",
                             "Vol_annule", "Vol_non_pr", "Sup_t_b", "Sup_t_a", "Sup_t_r",
                             "Sup_t_p"})
        r1.number(s(name));
    r1.text(s("Liste_lot"))
        // Letters go out one per owner and lot; journals by page; the owner's
        // statement runs by owner then date, for its running balance.
        .index(s("LETTRE"), {s("NOM_PROD"), s("NO_ACT"), s("Cadastre"), s("RANG"), s("LOT")})
        .index(s("PASSE"), {s("PASSE"), s("DATE_LIVRE")})
        .index(s("DATE_LIVRE"), {s("NO_ACT"), s("DATE_LIVRE")});
    sc.tables.push_back(r1.done());

    // SECTION2 is the running number of a heading: an integer, so that heading 10
    // sorts after heading 9 in the Section order.
    sc.tables.push_back(Table(s("tmp_mult"))
                            .text(s("TYPE"), 2)
                            .text(s("SECTION1"), 1)
                            .integer(s("SECTION2"))
                            .text(s("DESCRIP1"), 40)
                            .text(s("DESCRIP2"), 40)
                            .text(s("DESCRIP3"), 40)
                            .text(s("NO_GL"), kLedgerWidth)
                            .family(s("Montant"), 1, 10, T::Number)
                            .number(s("MONT_TOTAL"))
                            .family(s("Resultat"), 1, 10, T::Number)
                            .number(s("RESUL_TOT"))
                            .index(s("Section"), {s("SECTION1"), s("SECTION2"), s("NO_GL")})
                            .done());

    sc.tables.push_back(Table(s("tmp_m_c"))
                            .text(s("CONUM"), kContractWidth)
                            .text(s("CONOM"), kNameWidth)
                            .done());
}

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
    static const SchemaDef schema = makePaySchema();
    return schema;
}

}  // namespace lumbra::db
