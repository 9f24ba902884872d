// Data bands over a dataset of the database layer.
#include "Fixtures.h"

#include "platform/db/DataSet.h"
#include "platform/db/Fields.h"
#include "platform/report/DbDataSource.h"

namespace report::test {
namespace {

// Rows held by the test, opened like any dataset.
class Rows : public db::TDataSet {
public:
    std::vector<std::pair<QString, double>> data;

protected:
    void InternalOpen() override
    {
        BeginRows(2);
        for (const auto &[name, value] : data) {
            QVariant *row = AppendRow();
            row[0] = name;
            row[1] = value;
        }
        AddColumn("NOME", db::ftString, 40);
        AddColumn("VALOR", db::ftFloat, 0);
    }
};

TEST(ReportDbSource, DetailWalksTheDatasetFromItsFirstRowWithDisplayTexts)
{
    Rows rows;
    rows.data = {{"Ana", 1234.5}, {"Bruno", 0}, {"Carla", -7.25}};
    rows.Open();
    rows.FieldByName("VALOR").SetDisplayFormat("#,##0.00");
    rows.Last();  // where a browse may have left it

    Report report;
    DbDataSource source(rows);
    report.SetSource(&source);
    Band *detail = report.AddBand(BandKind::Detail, "DetailBand1", 20);
    for (const char *f : {"NOME", "VALOR", "MISSING"}) {
        auto *field = detail->Add<DataField>(QString("F") + f);
        field->SetField(f);
    }
    report.AddBand(BandKind::Summary, "SummaryBand1", 20)->Add<DataSum>("Total")->SetField("VALOR");
    const PreparedPage page = report.Prepare().Page(0);
    EXPECT_EQ(page.TextOf("FNOME"), "Ana\nBruno\nCarla");
    EXPECT_EQ(page.TextOf("Total"), "1.227,25");  // from the numbers, not their display text
    EXPECT_EQ(page.TextOf("FVALOR"), "1.234,50\n0,00\n-7,25");
    EXPECT_EQ(page.TextOf("FMISSING"), "\n\n");
    EXPECT_FALSE(rows.ControlsDisabled());

    // A closed dataset is opened for the report.
    rows.Close();
    EXPECT_EQ(report.Prepare().Page(0).TextOf("FNOME"), "Ana\nBruno\nCarla");
    rows.Close();
    rows.data.clear();
    EXPECT_FALSE(report.Prepare().Page(0).Has("FNOME"));
}

} // namespace
} // namespace report::test
