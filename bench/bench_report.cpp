// Renders a long report to PDF at 200 and 2,000 pages. The 2,000-page run should take at
// most 11 times the 200-page one, and the peak memory (max RSS) should not grow with the
// page count: pages are laid out and drawn one at a time from a pipeline that makes its
// rows on the fly.

#include "reports/data_pipeline.h"
#include "reports/report.h"
#include "reports/render/report_output.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace lumbra::reports;

/// Rows generated on demand: nothing kept but the current one.
class GeneratedPipeline : public DataPipeline {
public:
    GeneratedPipeline(int rows)
        : DataPipeline(QStringLiteral("main")),
          rows_(rows),
          fields_(std::make_shared<FieldIndex>(QStringList{
              QStringLiteral("EPNUM"), QStringLiteral("EPNOM"), QStringLiteral("ACTIVITE"),
              QStringLiteral("DATE_FIN"), QStringLiteral("QUANTITE"), QStringLiteral("MONTANT")}))
    {
    }
    bool first() override { return (pos_ = 0) < rows_; }
    bool next() override { return ++pos_ < rows_; }
    Record record() const override
    {
        const int emp = pos_ / 40;  // 40 work lines per employee
        return Record(fields_, {QStringLiteral("%1").arg(emp, 4, 10, QLatin1Char('0')),
                                QStringLiteral("Employé forestier n° %1").arg(emp),
                                QStringLiteral("Abattage et débardage"), QDate(2023, 4, 1),
                                (pos_ % 97) * 1.125, (pos_ % 1013) * 12.34});
    }
    void setFilter(const QList<QPair<QString, QVariant>> &) override {}

private:
    int rows_;
    int pos_ = 0;
    std::shared_ptr<const FieldIndex> fields_;
};

const char *kTemplate = R"(<report title="Rapport de vérification">
  <page-header height="12">
    <label w="120" font-size="12" bold="true" text="Rapport de vérification de paie"/>
    <label x="140" w="55" align="right" text="{date}"/>
    <line x1="0" y1="10" x2="195.9" y2="10" pen="0.3"/>
  </page-header>
  <page-footer height="6"><label x="140" w="55" align="right" text="Page {page} de {pages}"/></page-footer>
  <body pipeline="main">
    <group field="EPNUM" reprint-header="true">
      <header height="6"><field w="20" field="EPNUM" bold="true"/><field x="20" w="100" field="EPNOM" bold="true"/></header>
      <footer height="6"><label x="60" w="40" text="Total"/><sum x="150" w="45" align="right" field="MONTANT" format="money"/></footer>
    </group>
    <detail height="5">
      <field w="60" field="ACTIVITE"/>
      <field x="60" w="25" field="DATE_FIN" format="date"/>
      <field x="90" w="30" align="right" field="QUANTITE" format="picture:0.000"/>
      <field x="150" w="45" align="right" field="MONTANT" format="money"/>
    </detail>
  </body>
  <summary height="8"><sum x="150" w="45" align="right" field="MONTANT" format="money"/></summary>
</report>)";

long maxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// 40 rows + header and footer per employee; about 46 rows of 5 mm fit a page.
constexpr int kRowsPerPage = 46;

void BM_ReportPdf(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("bench.pdf"));
    long rssBefore = maxRssKb();
    for (auto _ : state) {
        Report report(QStringLiteral("bench"));
        report.setTemplateText(QString::fromUtf8(kTemplate), QStringLiteral("bench.rtm"));
        report.addPipeline(std::make_shared<GeneratedPipeline>(pages * kRowsPerPage));
        int last = 0;
        writeReportPdf(report, file, [&](int done, int total) {
            if (total > 0)
                last = done;
            return true;
        });
        state.counters["pages"] = last;
    }
    state.counters["pdf_mb"] = QFileInfo(file).size() / 1e6;
    state.counters["max_rss_mb"] = maxRssKb() / 1024.0;
    state.counters["rss_growth_mb"] = (maxRssKb() - rssBefore) / 1024.0;
}
BENCHMARK(BM_ReportPdf)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
