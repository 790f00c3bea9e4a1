#include "data/avantage/stand_in.h"

#include "app/errors.h"
#include "app/paths.h"
#include "data/avantage/ava_table.h"
#include "data/dbf/cdx_file.h"
#include "data/dbf/dbf_table.h"

#include <QDir>

namespace lumbra::avantage {

namespace {

class NoRecords : public dbf::RecordSource {
public:
    std::uint32_t recordCount() const override { return 0; }
    bool readRecord(std::uint32_t, std::vector<std::uint8_t> &) const override { return false; }
};

}  // namespace

void createStandInTable(const QString &folder, const TableDecl &decl)
{
    QDir().mkpath(folder);
    // An existing file, found whatever the case of its name, is never overwritten, and its index
    // files are then not created either.
    if (!findFileNoCase(folder, QString::fromStdString(decl.fileName())).isEmpty())
        return;
    try {
        std::vector<dbf::FieldSpec> fields;
        for (const FieldDecl &f : decl.fields)
            fields.push_back({f.name, f.type, f.length, f.decimals, false});
        dbf::CreateOptions options;
        options.format = dbf::TableFormat::VisualFoxPro;
        options.codePageByte = 0x03;  // Windows-1252, as the package writes French text
        const std::string path = QDir(folder).filePath(QString::fromStdString(decl.fileName())).toStdString();
        auto table = dbf::DbfTable::create(path, fields, options);
        const NoRecords none;
        for (const IndexFileDecl &file : decl.indexFiles) {
            std::vector<dbf::CdxTagSpec> tags;
            for (const TagDecl &t : file.tags)
                tags.push_back({t.name, t.expression, t.forExpression, t.descending, t.unique});
            auto device = std::make_unique<dbf::FileDevice>(
                QDir(folder).filePath(QString::fromStdString(file.fileName)).toStdString(),
                dbf::FileDevice::Mode::Replace);
            auto cdx = dbf::CdxFile::create(std::move(device), table->layout(), tags, none,
                                            dbf::Collation::Ansi);
            cdx->flush();
        }
        table->close();
    } catch (const UserError &) {
        throw;
    } catch (const std::exception &e) {
        throw UserError(QString::fromUtf8(e.what()));
    }
}

void createStandInCompany(const QString &root, const QString &code, const QString &name)
{
    const TableDecl *identif = table("IDENTIF");
    createStandInTable(root, *identif);
    {
        auto companies = AvaTable::open(root, *identif);
        if (!companies->findKey({code})) {
            companies->append();
            companies->setValue(QStringLiteral("IDENTNUM"), code);
            companies->setValue(QStringLiteral("IDENTNOM"), name);
            companies->post();
        }
    }
    const QString folder = paths::avantageCompanyFolder(root, code);
    for (const TableDecl &t : tables()) {
        if (!t.inRoot)
            createStandInTable(folder, t);
    }
}

}  // namespace lumbra::avantage
