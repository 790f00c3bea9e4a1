/*
 * Tests parsing of report templates and the template store. parseTemplate has to name the file
 * and, where it is known, the line of each error, refuse templates over the element or byte
 * limits, and read the paper size, margins, bands and pipelines. loadTemplate prefers a user file
 * in the RTM folder, matched without regard to case, over a built-in template, and it reports
 * missing, broken, oversized and unknown templates. TemplateStoreTest points the data path at a
 * temporary folder so that the RTM folder starts empty.
 */
#include "app/errors.h"
#include "app/settings.h"
#include "reports/template_parser.h"
#include "reports/template_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumbra::reports {
namespace {

// Returns the UserError message, or an empty string when the text parses; the path is used only in
// the message.
QString errorOf(const QString &text)
{
    try {
        parseTemplate(text, QStringLiteral("C:/Lumbra01/RTM/rap_depot.rtm"));
    } catch (const UserError &e) {
        return e.message();
    }
    return {};
}

TEST(TemplateParser, BrokenTemplatesNameFileAndLine)
{
    struct Case {
        const char *name;
        const char *text;
        const char *expected;  // part of the message after the file name
    };
    const Case cases[] = {
        {"malformed xml", "<report>\n<body pipeline=\"m\">\n<detail>\n</body>\n</report>",
         "ligne 4 : texte XML mal formé"},
        {"unknown element", "<report>\n  <bande/>\n</report>", "ligne 2 : élément inconnu <bande>"},
        {"unknown attribute", "<report>\n<body pipeline=\"m\">\n<detail hauteur=\"5\"/>",
         "ligne 3 : attribut inconnu « hauteur » sur <detail>"},
        {"bad number", "<report>\n<body pipeline=\"m\">\n<detail height=\"5,5\"/>",
         "ligne 3 : la valeur « 5,5 »"},
        {"unknown token", "<report>\n<title>\n<label text=\"Page {pg}\"/>",
         "ligne 3 : code inconnu « {pg} »"},
        {"unknown format", "<report><body pipeline=\"m\"><detail>\n<field field=\"A\" format=\"euro\"/>",
         "ligne 2 : format inconnu « euro »"},
        {"missing body", "<report>\n</report>", "le modèle n'a pas d'élément <body>"},
        {"not a report", "<rapport/>", "ligne 1 : l'élément racine doit être <report>"},
        {"subdetail without band",
         "<report><body pipeline=\"m\"><detail>\n<subdetail pipeline=\"d\" link=\"A\">"
         "</subdetail></detail></body></report>",
         "le sous-détail « d » n'a pas de <band>"},
        {"empty file", "", "aucun élément <report>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = errorOf(QString::fromUtf8(c.text));
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Modèle de rapport invalide « C:/Lumbra01/RTM/rap_depot.rtm »")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
    }
}

// Regression: a 9.7 MB template of 200,000 labels took 3.4 GB and 92 s, then printed.
TEST(TemplateParser, OversizedTemplatesAreRefused)
{
    QString many = QStringLiteral("<report><title>");
    // Exactly the limit in labels, plus the report, title, body and detail elements, puts the
    // count over the limit.
    for (int i = 0; i < kMaxTemplateElements; ++i)
        many += QStringLiteral("<label text=\"x\"/>");
    many += QStringLiteral("</title><body pipeline=\"m\"><detail/></body></report>");
    EXPECT_TRUE(errorOf(many).contains(QStringLiteral("plus de 20000 éléments")))
        << errorOf(many).toStdString();

    // Adding the eight characters of "<report>" to the limit in spaces makes the text longer than
    // the byte limit.
    const QString huge = QStringLiteral("<report>") + QString(kMaxTemplateBytes, u' ');
    EXPECT_TRUE(errorOf(huge).endsWith(QStringLiteral("le texte dépasse 4 Mio")))
        << errorOf(huge).toStdString();
}

TEST(TemplateParser, ReadsPaperMarginsAndBands)
{
    const ReportTemplate t = parseTemplate(QStringLiteral(R"(
<report name="rap_mult_c" title="État de revenus et dépenses multi-contrats"
        orientation="landscape" margins="5 6 7 8" font-size="8">
  <pipeline name="lignes" table="tmp_mult" order="Section1,Section2"/>
  <page-footer height="6"><label text="Page {page} de {pages}" align="right"/></page-footer>
  <body pipeline="lignes">
    <group field="Section1" reprint-header="true"><header height="4"/></group>
    <detail height="4" keep-together="true"><line x1="0" y1="4" x2="100" y2="4"/></detail>
  </body>
</report>)"), QStringLiteral("essai"));
    EXPECT_EQ(t.title, QStringLiteral("État de revenus et dépenses multi-contrats"));
    // Landscape swaps US letter, 215.9 × 279.4 mm, into 279.4 × 215.9.
    EXPECT_EQ(t.orientedPageSize(), QSizeF(279.4, 215.9));
    // margins="5 6 7 8" is read as top, right, bottom, left; QMarginsF takes left, top, right,
    // bottom, which gives (8, 5, 6, 7).
    EXPECT_EQ(t.margins, QMarginsF(8, 5, 6, 7));
    // This is set by the {pages} token in the page footer.
    EXPECT_TRUE(t.usesPageCount);
    ASSERT_EQ(t.sections.size(), 1);
    EXPECT_TRUE(t.sections[0].groups[0].reprintHeader);
    EXPECT_TRUE(t.sections[0].detail.keepTogether);
    // The label has no font size of its own and takes the report's font-size of 8.
    EXPECT_EQ(t.pageFooter.items[0].font.pointSize, 8.0);
    EXPECT_EQ(t.pipelines[0].table, QStringLiteral("tmp_mult"));
}

/// Points the RTM folder at a temporary directory for one test.
class TemplateStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // settings() is shared by all tests, so the path is saved here and put back in TearDown.
        saved_ = settings().lumbraDataPath;
        settings().lumbraDataPath = dir_.path();
    }
    void TearDown() override { settings().lumbraDataPath = saved_; }

    void writeUserTemplate(const QString &fileName, const QByteArray &text)
    {
        // The RTM folder does not exist yet in a fresh temporary directory.
        ASSERT_TRUE(QDir().mkpath(settings().reportTemplateFolder()));
        QFile f(QDir(settings().reportTemplateFolder()).filePath(fileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir_;
    QString saved_;
};

TEST_F(TemplateStoreTest, BuiltInUntilAUserFileOverridesIt)
{
    // With no user file, the built-in test_override's own title is returned.
    EXPECT_EQ(loadTemplate(QStringLiteral("test_override")).title,
              QStringLiteral("Modèle intégré"));
    // Matched without regard to case, as the program's names mix cases.
    writeUserTemplate(QStringLiteral("Test_Override.rtm"),
                      "<report title=\"Modèle de l'utilisateur\"><body pipeline=\"main\">"
                      "<detail height=\"5\"/></body></report>");
    EXPECT_EQ(loadTemplate(QStringLiteral("test_override")).title,
              QStringLiteral("Modèle de l'utilisateur"));
}

TEST_F(TemplateStoreTest, RegisteredBuiltInByName)
{
    // This maps the name to a resource path, which loadTemplate then finds by name.
    registerBuiltInTemplate(QStringLiteral("enregistre"),
                            QStringLiteral(":/reports/test_registered_source.rtm"));
    EXPECT_EQ(loadTemplate(QStringLiteral("enregistre")).title,
              QStringLiteral("Modèle enregistré par nom"));
}

TEST_F(TemplateStoreTest, BrokenUserFileGivesFileAndLine)
{
    writeUserTemplate(QStringLiteral("test_override.rtm"),
                      "<report>\n<body pipeline=\"main\">\n<detail height=\"cinq\"/>\n</body>\n"
                      "</report>\n");
    try {
        loadTemplate(QStringLiteral("test_override"));
        FAIL() << "a broken template must be refused";
    } catch (const UserError &e) {
        // The message gives the path with native separators.
        const QString path = QDir::toNativeSeparators(
            QDir(settings().reportTemplateFolder()).filePath(QStringLiteral("test_override.rtm")));
        EXPECT_EQ(e.message(),
                  QStringLiteral("Modèle de rapport invalide « %1 », ligne 3 : la valeur « cinq » "
                                 "de l'attribut « height » n'est pas un nombre positif "
                                 "(millimètres, point décimal)")
                      .arg(path));
    }
}

TEST_F(TemplateStoreTest, MissingTemplateNamesTheFile)
{
    try {
        loadTemplate(QStringLiteral("rap_inconnu"));
        FAIL() << "a missing template must be refused";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Modèle de rapport introuvable : « rap_inconnu.rtm »")))
            << e.message().toStdString();
    }
}

TEST_F(TemplateStoreTest, UnknownReportListsTheKnownOnes)
{
    writeUserTemplate(QStringLiteral("Rap_Maison.rtm"), "<report/>");
    try {
        loadTemplate(QStringLiteral("rap_inconnu"));
        FAIL() << "a missing template must be refused";
    } catch (const UserError &e) {
        // Names are searched only after the marker. The user file Rap_Maison.rtm is listed as
        // rap_maison, next to the built-in test_override.
        const qsizetype known = e.message().indexOf(QStringLiteral("Rapports connus : "));
        ASSERT_GE(known, 0) << e.message().toStdString();
        EXPECT_TRUE(e.message().indexOf(QStringLiteral("rap_maison"), known) > 0);
        EXPECT_TRUE(e.message().indexOf(QStringLiteral("test_override"), known) > 0);
    }
}

// Refused from its size alone, before the file is read.
TEST_F(TemplateStoreTest, OversizedFileIsRefusedBeforeReading)
{
    // One byte over the limit is enough for it to be refused.
    writeUserTemplate(QStringLiteral("rap_enorme.rtm"), QByteArray(kMaxTemplateBytes + 1, ' '));
    try {
        loadTemplate(QStringLiteral("rap_enorme"));
        FAIL() << "an oversized template must be refused";
    } catch (const UserError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Modèle de rapport trop volumineux")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("rap_enorme.rtm")));
    }
}

// Regression: with no installation the templates were looked for in ./RTM.
TEST(TemplateFolder, NoInstallationNoFolder)
{
    // A default AppSettings has no data path, so the folder is empty and not a relative path.
    AppSettings s;
    EXPECT_EQ(s.reportTemplateFolder(), QString());
}

}  // namespace
}  // namespace lumbra::reports
