// What the command line prints of its own.
#include "cli/output.hpp"

#include <cerrno>
#include <new>

#include "platform/errors.hpp"
#include "texts/catalogue.hpp"
#include "texts/warnings.hpp"

namespace borx {

namespace {

// Replaces from left to right and resumes after the inserted text, so a replacement that contains
// from is not matched again. from must not be empty: an empty match is found everywhere and the
// loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

Language CliLanguage() {
  static const Language language = UserLanguage();
  return language;
}

std::string Say(const char* key, const std::vector<std::string>& values) {
  return Words(key, values, CliLanguage());
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

int UsageError(std::ostream& err, const std::string& problem, const std::string& command) {
  err << "borx-explorer: " << Printable(problem) << '\n'
      << (command.empty() ? Say(N_("Try 'borx-explorer --help'."))
                          : Say(N_("Try 'borx-explorer %1$s --help'."), {command}))
      << '\n';
  return 2;
}

void PrintError(std::ostream& err, const ErrorDescription& d) {
  std::string line = "borx-explorer: ";
  if (!d.File.empty()) {
    line += d.File;
    // A line number is printed only after a file name, and 0 means there is none.
    if (d.Line > 0) line += ':' + std::to_string(d.Line);
    line += ": ";
  }
  if (!d.Series.empty()) line += Say(N_("series %1$s: "), {d.Series});
  err << line << d.Message << '\n';
}

void PrintError(std::ostream& err, const std::exception& e) {
  PrintError(err, Describe(e, CliLanguage()));
}

void PrintModelFailure(std::ostream& err, const ModelInput& in, bool loaded,
                       std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
    // Said as what it is, of the model.
    Error e(loaded ? N_("out of memory") : N_("out of memory while loading the model"), {});
    // The new Error is no bad_alloc, so this second call goes on to the path below and gets the
    // model's location.
    return PrintModelFailure(err, in, loaded, e);
  }
  auto* e = dynamic_cast<Error*>(&failure);
  if (e == nullptr) return PrintError(err, failure);
  e->SetLocation(in.Path, 0);
  ErrorDescription d = Describe(*e, CliLanguage());
  // An error still located in another file is shown under the model's name. Its line counts in
  // that other file, so it is dropped.
  if (loaded && e->FileName() != in.Path) {
    d.File = Printable(in.Name);
    d.Line = 0;
  }
  // The message can quote the path too, so both texts are changed.
  if (in.IsStandardInput()) {
    ReplaceAll(d.File, in.Path, in.Name);
    ReplaceAll(d.Message, in.Path, in.Name);
  }
  PrintError(err, d);
}

void PrintWarning(std::ostream& err, const std::string& text) {
  err << "borx-explorer: " << Say(N_("warning: %1$s"), {text}) << '\n';
}

void PrintWarnings(std::ostream& err, const TModeloSintetizadorBORX& m) {
  for (const LoadWarning& w : m.Warnings()) PrintWarning(err, WarningText(w, CliLanguage()));
}

std::streamsize FirstWriteError::xsputn(const char* s, std::streamsize n) {
  // Cleared so that Failed() does not take an older errno for this write's cause.
  errno = 0;
  const std::streamsize written = target_->sputn(s, n);
  if (written < n) Failed();
  return written;
}

FirstWriteError::int_type FirstWriteError::overflow(int_type c) {
  // An eof argument carries no character to write; not_eof reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  // Goes through xsputn so that a failed single character is recorded as well.
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

int FirstWriteError::sync() {
  errno = 0;
  const int result = target_->pubsync();
  if (result != 0) Failed();
  return result;
}

void FirstWriteError::Failed() {
  // A later failure leaves the first code in place: ENOSPC followed by EPIPE stays ENOSPC. EIO
  // stands in when the target failed without setting errno, since 0 means no error.
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

}  // namespace borx
