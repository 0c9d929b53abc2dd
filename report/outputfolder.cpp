/*
 * Finds the default output folder and makes the folder a report is written to. MakeOutputFolder
 * first rules out dangling links and paths that are not folders, so that each gets its own
 * message, and only then creates anything. It returns an empty string on success and a printable
 * reason otherwise.
 */
#include "report/outputfolder.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "texts/catalogue.hpp"
#include "texts/messages.hpp"

namespace borx {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? home : "";
}

std::string DefaultOutputFolder() {
#ifdef _WIN32
  return "c:\\basura\\";
#else
  return HomeFolder() + "/basura/";
#endif
}

std::string MakeOutputFolder(const std::string& folder, Language language) {
  namespace fs = std::filesystem;
  // One trailing slash is dropped, or the link itself would not be examined and parent_path would
  // give the same folder back: "/home/u/basura/" becomes "/home/u/basura", whose parent is
  // "/home/u". A lone "/" is kept.
  const fs::path dir =
      folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  const std::string shown = Printable(dir.string());
  std::error_code ec;
  const fs::file_status link = fs::symlink_status(dir, ec);
  // exists follows the link, so a link that is there with no target is dangling.
  if (fs::is_symlink(link) && !fs::exists(dir, ec))
    return Words(N_("%1$s: is a link to a missing folder: %2$s"),
                 {shown, Printable(fs::read_symlink(dir, ec).string())}, language);
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
    return shown + ": " + SystemText(ENOTDIR, language);
  // The default folder is the one folder made inside the home folder, never
  // a chain of folders from a mistaken HOME.
  if (folder == DefaultOutputFolder()) {
    const fs::path home = dir.parent_path();
    if (!fs::is_directory(home, ec))
      return Words(N_("%1$s: the home folder (HOME) does not exist, so %2$s is not made"),
                   {Printable(home.string()), shown}, language);
    fs::create_directory(dir, ec);
  } else {
    fs::create_directories(dir, ec);
  }
  if (ec)
    return Words(N_("%1$s: cannot create the output folder: %2$s"),
                 {shown, SystemText(ec.value(), language)}, language);
  return {};
}

}  // namespace borx
