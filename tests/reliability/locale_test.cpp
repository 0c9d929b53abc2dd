// Locale independence after the toolkit's application object exists: the
// C library's locale switched to German (decimal comma), and the regional
// format settings with it, change no byte of the cache or of the CSV files,
// and the C library's locale alone changes no byte of the images either.
#include <clocale>
#include <filesystem>
#include <map>

#include "model/uauxiliares.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/formatsettings.hpp"
#include "report/report.hpp"
#include "tests/model/accepted.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

// Two series of a year of steps whose samples are fractions written as
// expressions and decimals ("3/8+1.25").
std::string FractionalModel() {
  std::string s = "libre\nNSeries 2\nNPasos 8760\nNMuestras 3\nNOtro 0\n";
  for (const char* name : {"KTM_a", "TMP_b"}) {
    s += std::string("serie ") + name + "\nign\n";
    for (int j = 0; j < 8760; ++j) {
      s += "p x";
      for (int k = 1; k <= 3; ++k)
        s += " " + std::to_string(k) + "/8+" + std::to_string(j % 24) + ".25";
      s += '\n';
    }
  }
  s += "ign\nign\nNCOLSB 1\nign\nsin\nign\nf x x 0.5 0 | 0.25\nf x x 0 0.5 | 0.75\nign\n";
  return s;
}

// Every file a load and a report write: name -> bytes.
std::map<std::string, std::string> LoadAndReport() {
  test::TempDir dir;
  const std::string text = dir.File("modelo.txt");
  test::WriteFile(text, FractionalModel());
  const test::AcceptedModel m(text);
  ReportSettings options;
  options.Folder = dir.Path().string() + "/";
  options.Formats = {OutputFormat::Jpeg, OutputFormat::Csv};
  RunSeriesReport(m, options);
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir.Path()))
    if (e.path().filename() != "modelo.txt")
      files[e.path().filename().string()] = test::ReadFile(e.path().string());
  return files;
}

bool IsImage(const std::string& name) { return name.ends_with(".jpg"); }

// Installs a C library locale and format settings (as at start-up) for the
// lifetime of the object.
class ScopedLocale {
 public:
  ScopedLocale(const char* cLocale, const FormatSettings& settings)
      : savedLocale_(std::setlocale(LC_ALL, nullptr)), format_(settings) {
    ok_ = std::setlocale(LC_ALL, cLocale) != nullptr;
    InitFormatSwitch();
  }
  ~ScopedLocale() {
    std::setlocale(LC_ALL, savedLocale_.c_str());
    CurrentFormat() = saved_;
    InitFormatSwitch();
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string savedLocale_;
  FormatSettings saved_ = CurrentFormat();
  test::ScopedFormat format_;
  bool ok_ = false;
};

TEST(Locale, AGermanLocaleChangesNoByteOfTheCacheOrTheCsvFiles) {
  std::map<std::string, std::string> c, cLocaleOnly, german;
  {
    ScopedLocale l("C", FormatSettings());
    ASSERT_TRUE(l.Ok());
    c = LoadAndReport();
  }
  const FormatSettings de = FormatFromLocale("de_DE.UTF-8");
  {
    ScopedLocale l("de_DE.UTF-8", FormatSettings());
    if (!l.Ok()) GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup.sh makes it)";
    ASSERT_EQ(std::localeconv()->decimal_point, std::string(","));
    cLocaleOnly = LoadAndReport();
  }
  {
    ASSERT_EQ(de.DecimalSeparator, ',');
    ScopedLocale l("de_DE.UTF-8", de);
    german = LoadAndReport();
  }
  ASSERT_EQ(c.size(), 9u);  // the cache, and four images and four CSV files
  for (const auto& [name, bytes] : c) {
    EXPECT_EQ(cLocaleOnly[name], bytes) << name << " depends on the C library's locale";
    if (!IsImage(name)) {
      EXPECT_EQ(german[name], bytes) << name << " depends on the regional settings";
    }
  }
  // Decimal points, whatever the locale.
  EXPECT_NE(c["PerfilDiarioEstacional_TMP_b.csv"].find("\n1,verano,1,1.5,"), std::string::npos);
}

}  // namespace
}  // namespace borx
