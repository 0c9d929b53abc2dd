// What the command line prints of its own: usage errors, a model's errors
// and warnings, and the check of the standard output's writes.
#pragma once

#include <exception>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/modelinput.hpp"
#include "texts/messages.hpp"

namespace borx {

// The command line's language: the one the user's locale asks for, read
// once.
Language CliLanguage();
// key of the catalogue in the command line's language, with its values.
std::string Say(const char* key, const std::vector<std::string>& values = {});

// 's', as the messages quote what was given.
std::string Quoted(const std::string& s);

// One line naming what was wrong, and where to look: the command's own
// --help, or the program's without a command; returns the exit status of
// bad usage, 2.
int UsageError(std::ostream& err, const std::string& problem, const std::string& command = {});

// "borx-explorer: FILE:LINE: series NAME: message", each part when there is one.
void PrintError(std::ostream& err, const ErrorDescription& d);
void PrintError(std::ostream& err, const std::exception& e);

// A model's failure on stderr: a load's error where it was found (the
// model file when nothing nearer is known); a report's error (loaded)
// names the model, and the series where there is one (an error in a file
// the report wrote names that file in its message). The standard input is
// `-`.
void PrintModelFailure(std::ostream& err, const ModelInput& in, bool loaded,
                       std::exception& failure);

// "borx-explorer: warning: TEXT".
void PrintWarning(std::ostream& err, const std::string& text);

// "borx-explorer: warning: FILE: message" for each thing the load got past.
void PrintWarnings(std::ostream& err, const TModeloSintetizadorBORX& m);

// Passes every write on to the stream buffer it wraps, keeping the errno of
// the first that failed: the files a report reads and writes afterwards
// would overwrite it.
class FirstWriteError : public std::streambuf {
 public:
  explicit FirstWriteError(std::streambuf* target) : target_(target) {}
  int Error() const { return error_; }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  void Failed();
  std::streambuf* target_;
  int error_ = 0;
};

}  // namespace borx
