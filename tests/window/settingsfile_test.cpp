// The window's settings file (#48): read and saved only when it is a
// regular file, a link to one or not there yet; anything else (a FIFO, a
// socket, a link to one of them) is neither read nor replaced, the window
// runs on the default settings and says so. The recent models read keep to
// the ten the menu offers.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSettings>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>

#include "report/outputfolder.hpp"
#include "tests/testutil.hpp"
#include "window/uborx_explorer.hpp"

namespace borx {
namespace {

namespace fs = std::filesystem;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// A descriptor closed at the end of the scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// What is at a path, links not followed, and where a link leads.
struct Kind {
  fs::file_type Type;
  fs::path Target;
  bool operator==(const Kind&) const = default;
};
void PrintTo(const Kind& k, std::ostream* out) {
  *out << "type " << static_cast<int>(k.Type) << ", target " << k.Target;
}
Kind KindAt(const std::string& path) {
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(path, ec).type();
  return {type, type == fs::file_type::symlink ? fs::read_symlink(path) : fs::path()};
}

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // A FIFO at path, held open for reading and writing by the test: a
  // window that opened it anyway would not hang the test, but replace it.
  void MakeFifo(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    held_.push_back(std::make_unique<Descriptor>(::open(path.c_str(), O_RDWR | O_NONBLOCK)));
    ASSERT_GE(held_.back()->Get(), 0) << std::strerror(errno);
  }
  void MakeSocket(const std::string& path) {
    held_.push_back(std::make_unique<Descriptor>(::socket(AF_UNIX, SOCK_STREAM, 0)));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(
        ::bind(held_.back()->Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
  }
  // Settings that remember an output folder, Remembered().
  void MakeSeeded(const std::string& path) { Remember(path, "outputFolder", Q(Remembered())); }
  std::string Remembered() const { return dir_.File("recordada") + "/"; }
  static void Remember(const std::string& file, const char* key, const QVariant& value) {
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
  }
  static std::unique_ptr<TForm1> Window(const std::string& settings) {
    auto form = std::make_unique<TForm1>(nullptr, settings);
    form->ShowError = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
    return form;
  }
  static std::string Status(const TForm1& form) { return form.StatusText().toStdString(); }

  test::TempDir dir_;
  std::vector<std::unique_ptr<Descriptor>> held_;
};

TEST_F(SettingsFileTest, OnlyARegularFileOrALinkToOneIsReadAndSaved) {
  const std::string remembered = Remembered();
  const std::string chosen = dir_.File("elegida") + "/";
  const std::string target = dir_.File("destino");
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    bool used;    // read and saved
    bool seeded;  // holding a remembered output folder
  };
  // The kind made at target, and path a link to it.
  using Make = std::function<void(const std::string& path)>;
  const Make seeded = [&](const std::string& p) { MakeSeeded(p); };
  const Make fifo = [&](const std::string& p) { MakeFifo(p); };
  const Make socket = [&](const std::string& p) { MakeSocket(p); };
  const auto linkTo = [&target](const Make& make) -> Make {
    return [&target, make](const std::string& p) {
      make(target);
      fs::create_symlink(target, p);
    };
  };
  const Case cases[] = {
      {"nothing yet", [](const std::string&) {}, true, false},
      {"a regular file", seeded, true, true},
      {"a link to a regular file", linkTo(seeded), true, true},
      {"a FIFO", fifo, false, false},
      {"a link to a FIFO", linkTo(fifo), false, false},
      {"a socket", socket, false, false},
      {"a link to a socket", linkTo(socket), false, false},
      {"a link to nothing", [&](const std::string& p) { fs::create_symlink(target, p); }, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    const std::string path = dir_.File("settings.ini");
    fs::remove(path);
    c.make(path);
    const Kind kind = KindAt(path);
    const Kind targetKind = KindAt(target);
    const std::set<std::string> names = NamesIn(dir_.Path());
    {
      const std::unique_ptr<TForm1> form = Window(path);
      EXPECT_EQ(form->Report.Folder, c.seeded ? remembered : DefaultOutputFolder());
      if (!c.used) {
        EXPECT_EQ(Status(*form), "La configuraci\u00f3n " + path +
                                     " no es un archivo normal: la ventana empieza con la "
                                     "predeterminada y no la guardar\u00e1");
      }
      form->SetOutputFolder(chosen);
      EXPECT_EQ(Status(*form), "Carpeta de salida: " + chosen +
                                   (c.used ? "" : " \u00b7 configuraci\u00f3n sin guardar"));
      form->View->FitAxes->setChecked(true);
      QTest::qWait(0);  // the save the change asks for
      form->close();
    }
    if (c.used) {
      EXPECT_EQ(Window(path)->Report.Folder, chosen);
      EXPECT_TRUE(Window(path)->View->FitAxes->isChecked());
    } else {
      EXPECT_EQ(Window(path)->Report.Folder, DefaultOutputFolder());
      // Left as it was, with nothing beside it.
      EXPECT_EQ(NamesIn(dir_.Path()), names);
    }
    if (kind.Type == fs::file_type::not_found) {
      EXPECT_EQ(KindAt(path).Type, fs::file_type::regular);
    } else {
      EXPECT_EQ(KindAt(path), kind);
    }
    EXPECT_EQ(KindAt(target), targetKind);
    held_.clear();
  }
}

TEST_F(SettingsFileTest, ASettingsFileReplacedByALinkToAFifoIsLeftUnsavedAndThatSaidOnce) {
  const std::string path = dir_.File("settings.ini");
  const std::unique_ptr<TForm1> form = Window(path);
  form->SetOutputFolder(dir_.File("a"));
  ASSERT_TRUE(fs::is_regular_file(path));
  fs::remove(path);
  MakeFifo(dir_.File("fifo"));
  fs::create_symlink(dir_.File("fifo"), path);

  form->SetOutputFolder(dir_.File("b"));
  EXPECT_EQ(Status(*form),
            "La configuraci\u00f3n no se guard\u00f3: " + path + " ya no es un archivo normal");
  form->SetOutputFolder(dir_.File("c"));
  EXPECT_EQ(Status(*form),
            "Carpeta de salida: " + dir_.File("c") + "/ \u00b7 configuraci\u00f3n sin guardar");
  form->View->FitAxes->setChecked(true);
  QTest::qWait(0);
  form->close();
  EXPECT_EQ(KindAt(path), (Kind{fs::file_type::symlink, dir_.File("fifo")}));
  EXPECT_EQ(KindAt(dir_.File("fifo")).Type, fs::file_type::fifo);
}

TEST_F(SettingsFileTest, TheRecentModelsReadKeepToTheTenTheMenuOffers) {
  const std::string path = dir_.File("settings.ini");
  QStringList many;
  for (int i = 0; i < 10000; ++i) many << QString("/modelos/m%1.txt").arg(i);
  Remember(path, "recentModels", many);
  const std::unique_ptr<TForm1> form = Window(path);
  QStringList offered;
  for (const QAction* a : form->Menus.Recent->actions()) offered << a->text();
  EXPECT_EQ(offered, many.mid(0, 10));
}

}  // namespace
}  // namespace borx
